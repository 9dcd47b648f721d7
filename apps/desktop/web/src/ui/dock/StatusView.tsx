import { SYSTEM_STATUS } from "../../base/dock/status";
import { type Health as HealthValue, healthColor } from "../../base/server/hub";
import { useI18n } from "../context";

function Health({ health }: { health: HealthValue }) {
  const { t } = useI18n();
  return (
    <span className="cv-status-health" data-health={health}>
      <span
        className="cv-status-dot"
        aria-hidden="true"
        style={{ background: healthColor(health) }}
      />
      {t(`status.health.${health}`)}
    </span>
  );
}

/** The platform's components with their health, from the built-in record. */
export function StatusView() {
  const { t } = useI18n();
  const s = SYSTEM_STATUS;
  // A component's note in the user's language; the record's own words when
  // the catalogues have none for it.
  const noteOf = (id: string, notes: string) => {
    const key = `status.note.${id}`;
    const text = t(key);
    return text === key ? notes : text;
  };
  return (
    <div className="cv-status" data-testid="system-status">
      <header className="cv-dock-head">
        <h2 className="cv-dock-title">{t("status.title")}</h2>
        <Health health={s.overall} />
      </header>
      <table className="cv-status-table">
        <caption className="cv-visually-hidden">
          {t("status.components")}
        </caption>
        <tbody>
          {s.components.map((c) => (
            <tr key={c.id} data-testid="status-component" data-component={c.id}>
              <th scope="row">
                <span
                  className="cv-status-dot"
                  aria-hidden="true"
                  style={{ background: healthColor(c.health) }}
                />
                {c.name}
                {c.version && <span className="cv-muted"> v{c.version}</span>}
              </th>
              <td>{t(`status.health.${c.health}`)}</td>
              <td className="cv-muted">
                {c.notes ? noteOf(c.id, c.notes) : ""}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <footer className="cv-muted cv-dock-footer">
        {t("status.generated", { date: s.generatedAt.slice(0, 10) })}
      </footer>
    </div>
  );
}
