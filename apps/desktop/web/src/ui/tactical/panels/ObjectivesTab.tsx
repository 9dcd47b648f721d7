/**
 * The Objectives tab: add one (by name or from the catalogue's places), and
 * the list by priority — under their wing when the board has several wings
 * and the objectives fall into several groups.
 */
import { useState } from "react";
import type { TacticalEntity } from "../../../base/tactical/model";
import {
  groupObjectives,
  groupingApplies,
  objectiveTimeNote,
  ownerFields,
  ownerOptions,
  ownerValue,
} from "../../../base/tactical/mission/rules";
import { Select } from "../../kit/Select";
import { useI18n } from "../../context";
import { CatalogPicker } from "../../catalog/CatalogPicker";
import type { CatalogSource } from "../../catalog/useCatalog";
import { type PanelProps, gateOf, hhmm } from "./shared";

export const OBJECTIVE_STATUSES = [
  "pending",
  "active",
  "complete",
  "blocked",
  "failed",
] as const;

const STATUS_COLORS: Record<string, string> = {
  pending: "var(--cv-muted)",
  active: "var(--cv-cyan-bright, var(--cv-cyan))",
  complete: "var(--cv-success)",
  blocked: "var(--cv-warning)",
  failed: "var(--cv-danger)",
};

export function ObjectivesTab({
  tactical,
  snapshot,
  allowed,
  catalog,
}: PanelProps & { catalog?: CatalogSource | null }) {
  const { t } = useI18n();
  const gate = gateOf(allowed, t);
  const [picking, setPicking] = useState(false);
  const [label, setLabel] = useState("");
  const [priority, setPriority] = useState("3");
  const boardId = snapshot.boardId;
  const add = () => {
    if (!label.trim() || !allowed("tactical.objective.create")) return;
    void tactical.send("createObjective", {
      boardId,
      label: label.trim(),
      status: "pending",
      priority: Number(priority),
    });
    setLabel("");
  };
  const groups = groupObjectives(snapshot.objectives, snapshot.wings, t);
  const headed = groupingApplies(snapshot.wings, groups);
  const owners = ownerOptions(snapshot.units, snapshot.wings, t);
  const row = (o: TacticalEntity) => (
    <li key={o.id} className="cv-tac-row-item" data-testid="tac-objective">
      <span className="cv-tac-prio">P{String(o.priority ?? 3)}</span>
      <span className="cv-tac-grow">{String(o.label ?? "")}</span>
      <Select
        className="cv-tac-picker"
        aria-label={t("tac.statusOf", { label: String(o.label ?? "") })}
        value={String(o.status ?? "pending")}
        {...gate("tactical.objective.edit")}
        onChange={(status) =>
          void tactical.send("updateObjective", {
            boardId,
            id: o.id,
            label: o.label,
            status,
            priority: o.priority,
          })
        }
      >
        {OBJECTIVE_STATUSES.map((s) => (
          <option key={s} value={s}>
            {t(`tactical.action.objective.status.${s}`)}
          </option>
        ))}
      </Select>
      <span
        className="cv-tac-dot"
        aria-hidden
        style={{ background: STATUS_COLORS[String(o.status)] }}
      />
      <Select
        className="cv-tac-picker"
        aria-label={t("tac.ownerOf", { label: String(o.label ?? "") })}
        value={ownerValue(o)}
        {...gate("tactical.objective.edit")}
        onChange={(v) =>
          void tactical.send("assignObjective", {
            boardId,
            id: o.id,
            ...ownerFields(v),
          })
        }
        options={owners}
      />
      <span className="cv-muted">{objectiveTimeNote(o, hhmm, t)}</span>
      <button
        type="button"
        className="cv-button cv-button-ghost"
        aria-label={t("tac.deleteNamed", { label: String(o.label ?? "") })}
        {...gate("tactical.objective.delete")}
        onClick={() =>
          void tactical.send("removeObjective", { boardId, id: o.id })
        }
      >
        ×
      </button>
    </li>
  );
  return (
    <div className="cv-tac-tab" data-testid="tac-objectives">
      <div className="cv-tac-form">
        <input
          className="cv-input cv-tac-grow"
          maxLength={120}
          placeholder={t("tac.objective.new")}
          aria-label={t("tac.objective.new")}
          value={label}
          {...gate("tactical.objective.create")}
          onChange={(e) => setLabel(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && add()}
        />
        {catalog && (
          <button
            type="button"
            className="cv-button cv-button-ghost"
            aria-expanded={picking}
            {...gate("tactical.objective.create")}
            onClick={() => setPicking(!picking)}
          >
            {t("catalog.picker.location")}
          </button>
        )}
        <Select
          className="cv-tac-picker"
          aria-label={t("tac.objective.priority")}
          value={priority}
          {...gate("tactical.objective.create")}
          onChange={setPriority}
        >
          {["1", "2", "3", "4", "5"].map((p) => (
            <option key={p} value={p}>
              P{p}
            </option>
          ))}
        </Select>
        <button
          type="button"
          className="cv-button cv-button-ghost"
          data-testid="tac-objective-add"
          {...gate("tactical.objective.create")}
          disabled={!allowed("tactical.objective.create") || !label.trim()}
          onClick={add}
        >
          {t("tac.add")}
        </button>
      </div>
      {catalog && picking && (
        <CatalogPicker
          source={catalog}
          kinds={["location", "starmap_object", "mission"]}
          testId="tac-objective-place"
          onPick={(hit) => {
            setLabel(hit.name.slice(0, 120));
            setPicking(false);
          }}
        />
      )}
      {snapshot.objectives.length === 0 ? (
        <p className="cv-muted">{t("tac.objective.none")}</p>
      ) : headed ? (
        groups.map((g) => (
          <section key={g.key} aria-label={g.name}>
            <h4 className="cv-tac-group">
              {g.name} <span className="cv-muted">{g.items.length}</span>
            </h4>
            <ul className="cv-tac-list">{g.items.map(row)}</ul>
          </section>
        ))
      ) : (
        <ul className="cv-tac-list">
          {groups.flatMap((g) => g.items).map(row)}
        </ul>
      )}
    </div>
  );
}
