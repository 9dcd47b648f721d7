import type { DockState } from "../../base/dock/client";
import {
  type DockAction,
  type DockCard,
  type DockItem,
  type DockLive,
  type DockSnapshot,
  AWAITED_ACTIONS,
  actionKey,
  attentionCount,
  cardTime,
  needsActionList,
  nextStep,
  riskLanes,
} from "../../base/dock/model";
import { hms } from "../../base/ops/rail";
import { useI18n } from "../context";
import { Button, ErrorText, Muted } from "../kit/basics";
import { labelOf } from "../../base/i18n/label";

export interface SetupProgress {
  done: number;
  total: number;
}

export interface DockViewProps {
  snapshot: DockSnapshot;
  state: DockState;
  error: string | null;
  /** Whether a first load has succeeded. */
  loaded: boolean;
  stale: boolean;
  online: boolean;
  now: number;
  canManage: boolean;
  /** The member's and the organisation's setup, when steps are pending. */
  setup: { me: SetupProgress | null; org: SetupProgress | null };
  /** Awaited actions running now, by their JSON text. */
  busy: ReadonlySet<string>;
  actionError: string | null;
  onAction(action: DockAction): void;
  onRefresh(): void;
  onOpenSetup(): void;
}

const open = (operationId: string, tab: string): DockAction => ({
  type: "openOperation",
  operationId,
  tab,
});

export function DockView(p: DockViewProps) {
  const { t, fmt } = useI18n();
  const d = p.snapshot;
  const header = (
    <header className="cv-dock-head">
      <h2 className="cv-dock-title">
        {t("dock.title")}
        {p.online && p.loaded && attentionCount(d) > 0 && (
          <span
            className="cv-badge"
            data-testid="dock-attention"
            title={t("dock.attention", { count: attentionCount(d) })}
          >
            <span aria-hidden="true">{attentionCount(d)}</span>
            <span className="cv-visually-hidden">
              {t("dock.attention", { count: attentionCount(d) })}
            </span>
          </span>
        )}
      </h2>
      {p.online && p.loaded && (
        <div className="cv-dock-head-right">
          {p.stale && (
            <span
              className="cv-chip cv-dock-stale"
              title={t("dock.stale.hint")}
              data-testid="dock-stale"
            >
              {t("dock.stale")}
            </span>
          )}
          {p.error !== null && (
            <span
              className="cv-text-warning"
              role="status"
              data-testid="dock-refresh-failed"
            >
              {t("dock.refreshFailed")}
            </span>
          )}
          <Button
            onClick={p.onRefresh}
            disabled={p.state === "loading"}
            testId="dock-refresh"
          >
            {t("dock.refresh")}
          </Button>
        </div>
      )}
    </header>
  );

  if (!p.online)
    return (
      <div className="cv-dock" data-testid="dock">
        {header}
        <Muted>{t("dock.offline")}</Muted>
      </div>
    );
  if (!p.loaded)
    return (
      <div className="cv-dock" data-testid="dock">
        {header}
        {p.state === "error" ? (
          <div>
            <ErrorText testId="dock-error">
              {t("dock.error", { error: p.error ?? "" })}
            </ErrorText>
            <Button onClick={p.onRefresh} testId="dock-retry">
              {t("common.retry")}
            </Button>
          </div>
        ) : (
          <Muted>{t("dock.loading")}</Muted>
        )}
      </div>
    );

  const item = (i: DockItem) => (
    <ItemButton
      key={i.id}
      item={i}
      busy={p.busy}
      now={p.now}
      onAction={p.onAction}
    />
  );
  const { shown, onCards } = needsActionList(d);
  const lanes = riskLanes(d);
  const hasCards = d.active.length > 0 || d.next !== null;
  const allEmpty =
    !hasCards &&
    d.needsAction.length === 0 &&
    d.risks.length === 0 &&
    d.liveNow.length === 0 &&
    d.recent.length === 0;

  return (
    <div className="cv-dock" data-testid="dock">
      {header}
      <ErrorText testId="dock-action-error">{p.actionError}</ErrorText>
      {d.degraded.length > 0 && (
        <p className="cv-muted" data-testid="dock-degraded">
          {d.degraded.map((r) => t(`dock.degraded.${r}`)).join(" · ")}
        </p>
      )}
      {(p.setup.me || p.setup.org) && (
        <section
          className="cv-dock-card cv-dock-setup"
          data-testid="dock-setup"
        >
          {p.setup.me && <p>{t("dock.setup.me", { ...p.setup.me })}</p>}
          {p.setup.org && <p>{t("dock.setup.org", { ...p.setup.org })}</p>}
          <Button onClick={p.onOpenSetup} testId="dock-setup-open">
            {t("dock.act.open")}
          </Button>
        </section>
      )}
      <div className="cv-dock-cards">
        {d.active.map((c) => (
          <Card
            key={`a-${c.operationId}`}
            heading={t("dock.section.active")}
            card={c}
            {...p}
          />
        ))}
        {d.next && (
          <Card heading={t("dock.section.next")} card={d.next} {...p} />
        )}
        {!hasCards && (
          <section
            className="cv-dock-card"
            data-testid="dock-card-empty"
            aria-label={t("dock.section.next")}
          >
            <h3 className="cv-dock-kicker">{t("dock.section.next")}</h3>
            <p>{t("dock.empty.next")}</p>
            <Button
              variant="primary"
              onClick={() => p.onAction(open("", "roster"))}
              testId="dock-plan"
            >
              {t(p.canManage ? "dock.empty.plan" : "dock.empty.browse")}
            </Button>
          </section>
        )}
      </div>
      <div className="cv-dock-lists">
        <section
          className="cv-dock-list"
          data-testid="dock-needs-action"
          aria-labelledby="dock-needs-h"
        >
          <h3 id="dock-needs-h">
            {t("dock.section.needsAction")}{" "}
            <span className="cv-muted">({shown.length})</span>
          </h3>
          {shown.length > 0 && (
            <ul>
              {shown.map((i) => (
                <li key={i.id}>{item(i)}</li>
              ))}
            </ul>
          )}
          {d.needsAction.length === 0 ? (
            <Muted>{t("dock.empty.needsAction")}</Muted>
          ) : shown.length === 0 ? (
            <Muted>{t("dock.needsAction.onCardOnly")}</Muted>
          ) : onCards > 0 ? (
            <Muted>
              {t("dock.needsAction.alsoOnCard", { count: onCards })}
            </Muted>
          ) : null}
        </section>
        {lanes.map((l) => (
          <section
            key={l.lane}
            className="cv-dock-list"
            data-testid="dock-risk-lane"
            data-lane={l.lane}
            aria-labelledby={`dock-lane-${l.lane}`}
          >
            <h3 id={`dock-lane-${l.lane}`}>
              {t(`dock.lane.${l.lane}`)}{" "}
              <span className="cv-muted">({l.items.length})</span>
            </h3>
            <ul>
              {l.items.map((i) => (
                <li key={i.id}>{item(i)}</li>
              ))}
            </ul>
          </section>
        ))}
        <section
          className="cv-dock-list"
          data-testid="dock-live"
          aria-labelledby="dock-live-h"
        >
          <h3 id="dock-live-h">{t("dock.section.liveNow")}</h3>
          {d.liveNow.length === 0 ? (
            <Muted>{t("dock.empty.liveNow")}</Muted>
          ) : (
            <ul>
              {d.liveNow.map((l) => (
                <li key={l.id}>
                  <LiveEntry live={l} onAction={p.onAction} />
                </li>
              ))}
            </ul>
          )}
        </section>
        <section
          className="cv-dock-list"
          data-testid="dock-recent"
          aria-labelledby="dock-recent-h"
        >
          <h3 id="dock-recent-h">{t("dock.section.recent")}</h3>
          {d.recent.length === 0 ? (
            <Muted>{t("dock.empty.recent")}</Muted>
          ) : (
            <ul>
              {d.recent.map((i) => (
                <li key={i.id}>{item(i)}</li>
              ))}
            </ul>
          )}
        </section>
      </div>
      {allEmpty && <Muted>{t("dock.empty.all")}</Muted>}
      <footer className="cv-muted cv-dock-footer" data-testid="dock-sources">
        {t("dock.sources", {
          seq: d.opsSeq,
          at: d.generatedAt ? fmt.relative(d.generatedAt, p.now) || "—" : "—",
        })}
      </footer>
    </div>
  );
}

type Translate = ReturnType<typeof useI18n>["t"];

/** The member's own line: unit and role, ship and station, state; or commanding. */
export function memberLine(c: DockCard, t: Translate): string {
  const parts: string[] = [];
  if (c.participating) {
    parts.push(
      [c.unitName, c.role].filter(Boolean).join(" ") || t("dock.unassigned"),
    );
    if (c.assetLabel)
      parts.push([c.assetLabel, c.crewStation].filter(Boolean).join(" · "));
    if (c.operationalState)
      parts.push(labelOf(t, "ops.state.", c.operationalState));
  } else if (c.commanding) parts.push(t("dock.commanding"));
  return parts.join(" · ") || t("dock.notParticipating");
}

function Card({
  heading,
  card: c,
  now,
  busy,
  onAction,
}: DockViewProps & { heading: string; card: DockCard }) {
  const { t, fmt } = useI18n();
  const time = cardTime(c, now);
  const step = nextStep(c);
  const stepAction = step?.action as DockAction | null | undefined;
  const checks = c.checks.filter((k) => k.applicable);
  return (
    <section
      className="cv-dock-card"
      data-testid="dock-card"
      data-operation-id={c.operationId}
      aria-label={`${heading}: ${c.name}`}
    >
      <div className="cv-dock-card-head">
        <h3 className="cv-dock-kicker">{heading}</h3>
        {time && (
          <span
            className="cv-dock-time"
            data-testid="dock-card-time"
            data-kind={time.kind}
          >
            {time.kind === "live"
              ? t("dock.liveFor", { time: hms(time.ms) })
              : t("dock.startsInTime", { time: fmt.countdown(time.at, now) })}
          </span>
        )}
        <span className="cv-dock-badges">
          {c.preflightVerdict && (
            <button
              type="button"
              className="cv-chip cv-dock-verdict"
              data-verdict={c.preflightVerdict}
              title={t("dock.preflight.hint")}
              data-testid="dock-card-verdict"
              onClick={() => onAction(open(c.operationId, "preflight"))}
            >
              {c.preflightBlockers > 0
                ? t("dock.preflight.blockers", {
                    verdict: t(`pfl.verdict.${c.preflightVerdict}`),
                    count: c.preflightBlockers,
                  })
                : t(`pfl.verdict.${c.preflightVerdict}`)}
            </button>
          )}
          <span className="cv-chip" data-status={c.status}>
            {labelOf(t, "ops.status.", c.status)}
          </span>
        </span>
      </div>
      <button
        type="button"
        className="cv-link cv-dock-name"
        data-testid="dock-card-name"
        onClick={() => onAction(open(c.operationId, "roster"))}
      >
        {c.name}
      </button>
      <p className="cv-dock-line" data-testid="dock-card-line">
        {memberLine(c, t)}
      </p>
      {c.comms.length > 0 && (
        <p className="cv-muted">
          {t("dock.comms", { nets: c.comms.map((n) => n.name).join(", ") })}
        </p>
      )}
      {c.pendingOrders > 0 && (
        <p className="cv-text-warning" data-testid="dock-card-order">
          {t("dock.pendingOrder", {
            count: c.pendingOrders,
            text: c.pendingOrderText,
          })}
        </p>
      )}
      {c.total > 0 && (
        <div className="cv-dock-readiness">
          <p>
            {t("dock.readiness", { ready: c.ready, total: c.total })} ·{" "}
            {t("dock.roster", {
              checkedIn: c.checkedInCount,
              total: c.participants,
            })}
          </p>
          {checks.length > 0 && (
            <ul className="cv-dock-checklist" aria-label={t("dock.checklist")}>
              {checks.map((k) => (
                <li
                  key={k.key}
                  data-testid="dock-check"
                  data-check={k.key}
                  data-done={k.done}
                >
                  <span aria-hidden="true">{k.done ? "✓" : "○"}</span>{" "}
                  {t(`dock.check.${k.key}`)}
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
      <div className="cv-dock-actions">
        {step && stepAction && (
          <Button
            variant="primary"
            testId="dock-next-step"
            data-step={step.key}
            disabled={busy.has(actionKey(stepAction))}
            onClick={() => onAction(stepAction)}
          >
            {t(`dock.do.${step.key}`)}
          </Button>
        )}
        {!c.participating && c.status === "published" && (
          <Button
            testId="dock-join"
            onClick={() => onAction(open(c.operationId, "roster"))}
          >
            {t("dock.join")}
          </Button>
        )}
        {c.tacticalBoardId && (
          <Button
            onClick={() =>
              onAction({ type: "openTactical", boardId: c.tacticalBoardId })
            }
          >
            {t("nav.tactical")}
          </Button>
        )}
        <Button
          testId="dock-open-operation"
          onClick={() => onAction(open(c.operationId, "roster"))}
        >
          {t("dock.open")}
        </Button>
      </div>
    </section>
  );
}

function ItemButton({
  item: i,
  busy,
  now,
  onAction,
}: {
  item: DockItem;
  busy: ReadonlySet<string>;
  now: number;
  onAction(action: DockAction): void;
}) {
  const { t, fmt } = useI18n();
  const awaited = i.action !== null && AWAITED_ACTIONS.has(i.action.type);
  return (
    <button
      type="button"
      className="cv-dock-item"
      data-testid="dock-item"
      data-urgency={i.urgency}
      title={i.at ? fmt.relative(i.at, now) : undefined}
      disabled={i.action === null || (awaited && busy.has(actionKey(i.action)))}
      onClick={() => i.action && onAction(i.action)}
    >
      <span className="cv-dock-item-title">{t(i.title.key, i.title.args)}</span>
      {i.count > 1 && <span className="cv-muted"> ×{i.count}</span>}
      <span className="cv-dock-item-act">
        {t(awaited ? `dock.act.${i.action!.type}` : "dock.act.open")}
      </span>
    </button>
  );
}

function LiveEntry({
  live,
  onAction,
}: {
  live: DockLive;
  onAction(a: DockAction): void;
}) {
  const { t } = useI18n();
  const body = (
    <>
      <span>{t(live.title.key, live.title.args)}</span>{" "}
      <span className="cv-muted">
        {live.capacity > 0 ? `${live.count}/${live.capacity}` : live.count}
      </span>
    </>
  );
  return live.action ? (
    <button
      type="button"
      className="cv-dock-item"
      data-testid="dock-live-item"
      onClick={() => onAction(live.action!)}
    >
      {body}
    </button>
  ) : (
    <span data-testid="dock-live-item">{body}</span>
  );
}
