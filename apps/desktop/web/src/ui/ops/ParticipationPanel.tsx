import { useState } from "react";
import type { OpsClient } from "../../base/ops/client";
import { type Roles, isOpen, unitTree } from "../../base/ops/page";
import type { Operation } from "../../base/ops/snapshot";
import type { TelemetryHub } from "../../base/telemetry/hub";
import { useI18n } from "../context";
import { Button, ErrorText } from "../kit/basics";
import type { Runner } from "./runner";
import { OPERATIONAL_STATES, STATE_ICON } from "./icons";
import { Select } from "../kit/Select";
import { labelOf } from "../../base/i18n/label";

/** A percentage field: empty is unknown (−1), anything else kept within 0-100. */
export function toPct(text: string): number {
  if (text.trim() === "") return -1;
  const n = Number(text);
  if (!Number.isFinite(n)) return -1;
  return Math.min(100, Math.max(0, n));
}

/** "My participation": join or leave, and the member's own answers while in. */
export function ParticipationPanel({
  ops,
  op,
  roles,
  leadership,
  runner,
  error,
  now,
  hub = null,
}: {
  ops: OpsClient;
  op: Operation;
  roles: Roles;
  leadership: boolean;
  runner: Runner;
  error: string | null;
  now: number;
  /** The telemetry hub bound to this operation, when there is one. */
  hub?: TelemetryHub | null;
}) {
  const { t, fmt } = useI18n();
  const me = ops.participation(op.id, roles.selfId);
  const [expanded, setExpanded] = useState(() => !me || me.checkedInAt === "");
  const [callsign, setCallsign] = useState(me?.callsign ?? "");
  const [location, setLocation] = useState(me?.location ?? "");
  const pct = (v: number | undefined) =>
    v === undefined || v < 0 ? "" : String(v);
  const [fuel, setFuel] = useState(pct(me?.fuelPct));
  const [ammo, setAmmo] = useState(pct(me?.ammoPct));
  const [hull, setHull] = useState(pct(me?.hullPct));
  const open = isOpen(op);
  const set = (field: Record<string, unknown>) =>
    runner.run(() =>
      ops.write("ops.participation.set", { operationId: op.id, ...field }),
    );
  const units = unitTree(ops.unitsOf(op.id));
  // The member's own state, asset, location and resources are manual
  // reports through the hub when one is bound. A value the hub cannot take
  // (an unknown percentage, a cleared field, or one it turns away) goes
  // directly, so no change the member makes is lost.
  const report = (fields: Record<string, unknown>) => {
    const telemetryField: Record<string, string> = {
      operationalState: "operationalState",
      currentAssetId: "currentAsset",
      location: "location",
      fuelPct: "fuelPct",
      ammoPct: "ammoPct",
      hullPct: "hullPct",
    };
    if (!hub) return set(fields);
    const direct: Record<string, unknown> = {};
    const manual: Record<string, unknown> = {};
    const viaHub: Record<string, unknown> = {};
    for (const [key, value] of Object.entries(fields)) {
      if (value === "" || value === -1) direct[key] = value;
      else {
        manual[telemetryField[key] ?? key] = value;
        viaHub[key] = value;
      }
    }
    runner.run(async () => {
      if (Object.keys(manual).length > 0) {
        const rejected = hub.stats.rejected;
        await hub.reportManual(manual);
        if (hub.stats.rejected > rejected) Object.assign(direct, viaHub);
      }
      if (Object.keys(direct).length > 0)
        await ops.write("ops.participation.set", {
          operationId: op.id,
          ...direct,
        });
    });
  };

  if (!me) {
    return (
      <section className="cv-ops-me" data-testid="participation">
        <h3>{t("ops.me.title")}</h3>
        <Button
          variant="primary"
          disabled={runner.busy || !open}
          onClick={() => set({ rsvp: "yes" })}
          testId="ops-join"
        >
          {t("ops.me.join")}
        </Button>
        <ErrorText testId="ops-error">{error}</ErrorText>
      </section>
    );
  }
  const unit = units.find((u) => u.unit.id === me.unitId)?.unit;
  const summary = [
    t(`ops.me.rsvp.${me.rsvp}`),
    unit?.name ?? "",
    me.role,
    me.callsign ? t("ops.me.summary.callsign", { callsign: me.callsign }) : "",
    me.checkedInAt
      ? `✓ ${t("ops.me.checkedIn", { when: fmt.relative(me.checkedInAt, now) })}`
      : t("ops.me.summary.notCheckedIn"),
    labelOf(t, "ops.state.", me.operationalState),
  ]
    .filter(Boolean)
    .join(" · ");
  const assets = ops
    .eventAssetsOf(op.id)
    .filter((a) => a.status === "committed" || a.status === "active");
  const currentAsset = ops
    .eventAssetsOf(op.id)
    .find((a) => a.id === me.currentAssetId);
  // Who reported the field and how fresh it is; without a telemetry hub the
  // stored source stands for every field.
  const provenance = (at: string, field: string) => {
    const known = hub?.provenance(field);
    if (hub && known)
      return [
        known.adapterId === "manual"
          ? t("ops.roster.source.player")
          : t("ops.roster.source.adapter", {
              adapter: `${known.adapterId} v ${known.adapterVersion}`,
            }),
        t(`ops.roster.freshness.${hub.freshness(field, now)}`),
        fmt.relative(known.observedAt, now),
      ].join(" · ");
    return [
      t(`ops.roster.source.${me.stateSource || "player"}`),
      t(at ? "ops.roster.freshness.live" : "ops.roster.freshness.offline"),
      at ? fmt.relative(at, now) : "",
    ]
      .filter(Boolean)
      .join(" · ");
  };
  const unitLocked =
    !leadership && op.status !== "draft" && op.status !== "published";

  return (
    <section className="cv-ops-me" data-testid="participation">
      <div className="cv-ops-me-head">
        <h3>{t("ops.me.title")}</h3>
        <Button
          variant="ghost"
          expanded={expanded}
          onClick={() => setExpanded(!expanded)}
          testId="ops-me-toggle"
        >
          {expanded ? t("ops.me.collapse") : t("ops.me.expand")}
        </Button>
        <Button
          disabled={runner.busy}
          onClick={() =>
            runner.run(() =>
              ops.write("ops.participation.remove", { operationId: op.id }),
            )
          }
          testId="ops-leave"
        >
          {t("ops.me.leave")}
        </Button>
      </div>
      {!expanded ? (
        <p className="cv-muted" data-testid="participation-summary">
          {summary}
        </p>
      ) : (
        <div className="cv-ops-me-grid">
          <label>
            <span>{t("ops.me.rsvp")}</span>
            <Select
              className="gu-input"
              value={me.rsvp}
              disabled={runner.busy}
              onChange={(v) => set({ rsvp: v })}
              data-testid="ops-me-rsvp"
            >
              {(me.rsvp === "none"
                ? ["none", "yes", "maybe", "no"]
                : ["yes", "maybe", "no"]
              ).map((v) => (
                <option key={v} value={v}>
                  {t(`ops.me.rsvp.${v}`)}
                </option>
              ))}
            </Select>
          </label>
          <div>
            {me.checkedInAt ? (
              <>
                <span data-testid="ops-me-checked-in">
                  ✓{" "}
                  {t("ops.me.checkedIn", {
                    when: fmt.relative(me.checkedInAt, now),
                  })}
                </span>{" "}
                <Button
                  disabled={runner.busy}
                  onClick={() => set({ checkedIn: false })}
                >
                  {t("ops.me.checkOut")}
                </Button>
              </>
            ) : (
              <Button
                variant="primary"
                disabled={runner.busy || !open}
                onClick={() => set({ checkedIn: true })}
                testId="ops-check-in"
              >
                {t("ops.me.checkIn")}
              </Button>
            )}
          </div>
          <form
            onSubmit={(e) => {
              e.preventDefault();
              set({ callsign: callsign.trim() });
            }}
          >
            <label>
              <span>{t("ops.me.callsign")}</span>
              <input
                className="gu-input"
                maxLength={40}
                value={callsign}
                onChange={(e) => setCallsign(e.target.value)}
                data-testid="ops-me-callsign"
              />
            </label>
            <Button
              type="submit"
              disabled={runner.busy || callsign.trim() === me.callsign}
            >
              {t("common.save")}
            </Button>
          </form>
          <label title={unitLocked ? t("ops.me.unitLocked") : undefined}>
            <span>{t("ops.me.unit")}</span>
            <Select
              className="gu-input"
              value={unit ? me.unitId : ""}
              disabled={runner.busy || unitLocked}
              onChange={(v) => set({ unitId: v })}
              data-testid="ops-me-unit"
            >
              <option value="">{t("ops.me.unassigned")}</option>
              {units.map(({ unit: u, depth }) => (
                <option key={u.id} value={u.id}>
                  {"\u00a0\u00a0".repeat(depth)}
                  {u.name}
                </option>
              ))}
            </Select>
          </label>
          <label>
            <span>{t("ops.me.state")}</span>
            <Select
              className="gu-input"
              value={me.operationalState}
              disabled={runner.busy}
              onChange={(v) => report({ operationalState: v })}
              data-testid="ops-me-state"
            >
              {OPERATIONAL_STATES.map((v) => (
                <option key={v} value={v}>
                  {STATE_ICON[v] ?? "○"} {labelOf(t, "ops.state.", v)}
                </option>
              ))}
            </Select>
          </label>
          <label>
            <span>{t("ops.me.asset")}</span>
            <Select
              className="gu-input"
              value={me.currentAssetId}
              disabled={runner.busy}
              onChange={(v) => report({ currentAssetId: v })}
              data-testid="ops-me-asset"
            >
              <option value="">{t("ops.me.noAsset")}</option>
              {assets.map((a) => (
                <option key={a.id} value={a.id}>
                  {a.label}
                </option>
              ))}
            </Select>
          </label>
          <label>
            <span>{t("ops.me.station")}</span>
            <Select
              className="gu-input"
              value={me.crewStation}
              disabled={runner.busy || !currentAsset}
              onChange={(v) => set({ crewStation: v })}
              data-testid="ops-me-station"
            >
              <option value="">{t("common.none")}</option>
              {(currentAsset?.crew ?? []).map((c) => (
                <option key={c.station} value={c.station}>
                  {c.station}
                </option>
              ))}
            </Select>
          </label>
          <form
            className="cv-ops-me-wide"
            onSubmit={(e) => {
              e.preventDefault();
              report({ location: location.trim() });
            }}
          >
            <label>
              <span>{t("ops.me.location")}</span>
              <input
                className="gu-input"
                maxLength={120}
                placeholder={t("ops.me.locationPlaceholder")}
                value={location}
                onChange={(e) => setLocation(e.target.value)}
                data-testid="ops-me-location"
              />
            </label>
            <Button
              type="submit"
              disabled={runner.busy || location.trim() === me.location}
            >
              {t("ops.me.update")}
            </Button>
            <p className="cv-muted cv-ops-provenance">
              {provenance(me.locationUpdatedAt, "location")}
            </p>
          </form>
          <form
            className="cv-ops-me-wide"
            // Out-of-range numbers are clamped on sending, not refused.
            noValidate
            onSubmit={(e) => {
              e.preventDefault();
              report({
                fuelPct: toPct(fuel),
                ammoPct: toPct(ammo),
                hullPct: toPct(hull),
              });
            }}
          >
            <fieldset className="cv-ops-resources">
              <legend>{t("ops.me.resources")}</legend>
              {(
                [
                  ["ops.me.fuel", fuel, setFuel],
                  ["ops.me.ammo", ammo, setAmmo],
                  ["ops.me.hull", hull, setHull],
                ] as const
              ).map(([key, value, change]) => (
                <label key={key}>
                  <span>{t(key)}</span>
                  <input
                    type="number"
                    min={0}
                    max={100}
                    className="gu-input"
                    placeholder={t("ops.me.unknownPct")}
                    value={value}
                    onChange={(e) => change(e.target.value)}
                  />
                </label>
              ))}
            </fieldset>
            <Button
              type="submit"
              disabled={
                runner.busy ||
                (toPct(fuel) === me.fuelPct &&
                  toPct(ammo) === me.ammoPct &&
                  toPct(hull) === me.hullPct)
              }
            >
              {t("ops.me.update")}
            </Button>
            <p className="cv-muted cv-ops-provenance">
              {provenance(me.resourcesUpdatedAt, "fuelPct")}
            </p>
          </form>
          {unitLocked && (
            <p className="cv-muted cv-ops-me-note">{t("ops.me.unitLocked")}</p>
          )}
        </div>
      )}
      <ErrorText testId="ops-error">{error}</ErrorText>
    </section>
  );
}
