/**
 * The Accountability tab: casualty and resource records, most severe first.
 * A record stands for a group (its count); every field change sends the
 * whole record with that one field replaced.
 */
import { useState } from "react";
import type { TacticalEntity } from "../../../base/tactical/model";
import {
  INCIDENT_STATUSES,
  SEVERITIES,
  SEVERITY_COLORS,
  ownerFields,
  ownerOptions,
  ownerValue,
  sortIncidents,
} from "../../../base/tactical/mission/rules";
import { Select } from "../../kit/Select";
import { type PanelProps, gateOf } from "./shared";
import { useI18n } from "../../context";

type Kind = keyof typeof SEVERITIES;
const FIRST_SEVERITY: Record<Kind, string> = {
  casualty: "urgent",
  resource: "needed",
};
const INCIDENT_FIELDS = [
  "label",
  "severity",
  "count",
  "status",
  "assignedUnitId",
  "assignedWingId",
  "zoneId",
  "notes",
] as const;

const s = (o: TacticalEntity, k: string) =>
  typeof o[k] === "string" ? (o[k] as string) : "";

export function AccountabilityTab({ tactical, snapshot, allowed }: PanelProps) {
  const { t } = useI18n();
  const gate = gateOf(allowed, t);
  const [kind, setKind] = useState<Kind>("casualty");
  const [label, setLabel] = useState("");
  const [severity, setSeverity] = useState(FIRST_SEVERITY.casualty);
  const [count, setCount] = useState("1");
  const [open, setOpen] = useState<string | null>(null);
  const boardId = snapshot.boardId;
  const owners = ownerOptions(snapshot.units, snapshot.wings, t);
  const severityName = (v: string) => t(`tac.severity.${v}`);
  const update = (o: TacticalEntity, patch: Record<string, unknown>) => {
    const all: Record<string, unknown> = { boardId, id: o.id };
    for (const f of INCIDENT_FIELDS)
      all[f] = f === "count" ? Number(o.count ?? 1) : s(o, f);
    void tactical.send("updateIncident", { ...all, ...patch });
  };
  const add = () => {
    if (!label.trim()) return;
    void tactical.send("createIncident", {
      boardId,
      kind,
      label: label.trim(),
      severity,
      count: Math.min(9999, Math.max(1, Number(count) || 1)),
    });
    setLabel("");
  };
  const row = (o: TacticalEntity) => {
    const k: Kind = o.kind === "resource" ? "resource" : "casualty";
    const n = Number(o.count ?? 1);
    const zone = snapshot.zones.find((z) => z.id === s(o, "zoneId"));
    return (
      <li key={o.id} className="cv-tac-incident" data-testid="tac-incident">
        <div className="cv-tac-row-item">
          <span
            className="cv-tac-dot"
            aria-hidden
            style={{ background: SEVERITY_COLORS[s(o, "severity")] }}
          />
          <Select
            className="cv-tac-picker"
            aria-label={t("tac.incident.severityOf", { label: s(o, "label") })}
            title={t("tac.incident.severity.title")}
            value={s(o, "severity")}
            {...gate("tactical.incident.edit")}
            onChange={(v) => update(o, { severity: v })}
          >
            {SEVERITIES[k].map((v) => (
              <option key={v} value={v}>
                {severityName(v)}
              </option>
            ))}
          </Select>
          <span className="cv-tac-grow">
            {s(o, "label")}
            {n > 1 ? ` ×${n}` : ""}
          </span>
          <Select
            className="cv-tac-picker"
            aria-label={t("tac.statusOf", { label: s(o, "label") })}
            title={t("tac.incident.status.title")}
            value={s(o, "status")}
            {...gate("tactical.incident.edit")}
            onChange={(v) => update(o, { status: v })}
            options={INCIDENT_STATUSES.map((v) => ({
              value: v,
              label: t(`tac.incident.status.${v}`),
            }))}
          />
          <Select
            className="cv-tac-picker"
            aria-label={t("tac.ownerOf", { label: s(o, "label") })}
            value={ownerValue(o)}
            {...gate("tactical.incident.edit")}
            onChange={(v) => update(o, ownerFields(v))}
            options={owners}
          />
          {zone && <span className="cv-muted">{zone.label}</span>}
          <button
            type="button"
            className="cv-button cv-button-ghost"
            aria-expanded={open === o.id}
            onClick={() => setOpen(open === o.id ? null : o.id)}
          >
            {t("tac.incident.details")}
          </button>
          <button
            type="button"
            className="cv-button cv-button-ghost"
            aria-label={t("tac.deleteNamed", { label: s(o, "label") })}
            {...gate("tactical.incident.delete")}
            onClick={() =>
              void tactical.send("removeIncident", { boardId, id: o.id })
            }
          >
            ×
          </button>
        </div>
        {open === o.id && (
          <div className="cv-tac-form">
            <input
              className="cv-input cv-tac-minutes"
              aria-label={t("tac.incident.count")}
              inputMode="numeric"
              defaultValue={String(n)}
              {...gate("tactical.incident.edit")}
              onBlur={(e) => {
                const v = Number(e.target.value);
                if (Number.isInteger(v) && v >= 1 && v !== n)
                  update(o, { count: Math.min(9999, v) });
              }}
            />
            <Select
              className="cv-tac-picker"
              aria-label={t("tac.incident.zone")}
              value={s(o, "zoneId")}
              {...gate("tactical.incident.edit")}
              onChange={(v) => update(o, { zoneId: v })}
              options={[
                { value: "", label: t("tac.incident.zone.none") },
                ...snapshot.zones.map((z) => ({
                  value: z.id,
                  label: z.label || z.id,
                })),
              ]}
            />
            <textarea
              className="cv-input cv-tac-grow"
              aria-label={t("tac.incident.notes")}
              maxLength={500}
              placeholder={t("tac.incident.notes.placeholder")}
              defaultValue={s(o, "notes")}
              {...gate("tactical.incident.edit")}
              onBlur={(e) =>
                e.target.value !== s(o, "notes") &&
                update(o, { notes: e.target.value })
              }
            />
          </div>
        )}
      </li>
    );
  };
  const groups = (["casualty", "resource"] as const)
    .map((k) => ({
      kind: k,
      title: t(`tac.incident.group.${k}`),
      items: sortIncidents(snapshot.incidents.filter((i) => i.kind === k)),
    }))
    .filter((g) => g.items.length > 0);
  return (
    <div className="cv-tac-tab" data-testid="tac-accountability">
      <div className="cv-tac-form">
        <Select
          className="cv-tac-picker"
          aria-label={t("tac.incident.kind")}
          value={kind}
          {...gate("tactical.incident.create")}
          onChange={(v) => {
            setKind(v as Kind);
            setSeverity(FIRST_SEVERITY[v as Kind]);
          }}
          options={[
            { value: "casualty", label: t("tac.incident.kind.casualty") },
            { value: "resource", label: t("tac.incident.kind.resource") },
          ]}
        />
        <input
          className="cv-input cv-tac-grow"
          maxLength={120}
          placeholder={t(`tac.incident.new.${kind}`)}
          aria-label={t(`tac.incident.new.${kind}`)}
          value={label}
          {...gate("tactical.incident.create")}
          onChange={(e) => setLabel(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && add()}
        />
        <Select
          className="cv-tac-picker"
          aria-label={t("tac.incident.severity")}
          value={severity}
          {...gate("tactical.incident.create")}
          onChange={setSeverity}
          options={SEVERITIES[kind].map((v) => ({
            value: v,
            label: severityName(v),
          }))}
        />
        <input
          className="cv-input cv-tac-minutes"
          aria-label={t("tac.incident.count")}
          inputMode="numeric"
          value={count}
          {...gate("tactical.incident.create")}
          onChange={(e) =>
            setCount(e.target.value.replace(/\D/g, "").slice(0, 4))
          }
        />
        <button
          type="button"
          className="cv-button cv-button-ghost"
          {...gate("tactical.incident.create")}
          disabled={!allowed("tactical.incident.create") || !label.trim()}
          onClick={add}
        >
          {t("tac.add")}
        </button>
      </div>
      {groups.length === 0 ? (
        <p className="cv-muted">{t("tac.incident.none")}</p>
      ) : (
        groups.map((g) => (
          <section key={g.kind} aria-label={g.title}>
            <h4 className="cv-tac-group">{g.title}</h4>
            <ul className="cv-tac-list">{g.items.map(row)}</ul>
          </section>
        ))
      )}
    </div>
  );
}
