import { useState } from "react";
import type { OpsClient } from "../../base/ops/client";
import { type Roles, isOpen, unitTree } from "../../base/ops/page";
import type { Operation } from "../../base/ops/snapshot";
import { useI18n } from "../context";
import { Button, ErrorText } from "../kit/basics";
import type { Runner } from "./OperationsPage";
import { OPERATIONAL_STATES, STATE_ICON } from "./icons";

/** "My participation": join or leave, and the member's own answers while in. */
export function ParticipationPanel({
  ops,
  op,
  roles,
  leadership,
  runner,
  error,
  now,
}: {
  ops: OpsClient;
  op: Operation;
  roles: Roles;
  leadership: boolean;
  runner: Runner;
  error: string | null;
  now: number;
}) {
  const { t, fmt } = useI18n();
  const me = ops.participation(op.id, roles.selfId);
  const [expanded, setExpanded] = useState(() => !me || me.checkedInAt === "");
  const [callsign, setCallsign] = useState(me?.callsign ?? "");
  const open = isOpen(op);
  const set = (field: Record<string, unknown>) =>
    runner.run(() =>
      ops.write("ops.participation.set", { operationId: op.id, ...field }),
    );
  const units = unitTree(ops.unitsOf(op.id));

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
    t(`ops.state.${me.operationalState}`),
  ]
    .filter(Boolean)
    .join(" · ");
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
            <select
              className="gu-input"
              value={me.rsvp}
              disabled={runner.busy}
              onChange={(e) => set({ rsvp: e.target.value })}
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
            </select>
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
            <select
              className="gu-input"
              value={unit ? me.unitId : ""}
              disabled={runner.busy || unitLocked}
              onChange={(e) => set({ unitId: e.target.value })}
              data-testid="ops-me-unit"
            >
              <option value="">{t("ops.me.unassigned")}</option>
              {units.map(({ unit: u, depth }) => (
                <option key={u.id} value={u.id}>
                  {"\u00a0\u00a0".repeat(depth)}
                  {u.name}
                </option>
              ))}
            </select>
          </label>
          <label>
            <span>{t("ops.me.state")}</span>
            <select
              className="gu-input"
              value={me.operationalState}
              disabled={runner.busy}
              onChange={(e) => set({ operationalState: e.target.value })}
              data-testid="ops-me-state"
            >
              {OPERATIONAL_STATES.map((v) => (
                <option key={v} value={v}>
                  {STATE_ICON[v] ?? "○"} {t(`ops.state.${v}`)}
                </option>
              ))}
            </select>
          </label>
          {unitLocked && (
            <p className="cv-muted cv-ops-me-note">{t("ops.me.unitLocked")}</p>
          )}
        </div>
      )}
      <ErrorText testId="ops-error">{error}</ErrorText>
    </section>
  );
}
