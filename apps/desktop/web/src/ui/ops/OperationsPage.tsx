import { labelOf } from "../../base/i18n/label";
import {
  type ReactNode,
  memo,
  useCallback,
  useEffect,
  useMemo,
  useReducer,
  useRef,
  useState,
} from "react";
import { useEffectOn } from "../kit/effectOn";
import type { OpsClient } from "../../base/ops/client";
import {
  type OpsTab,
  type Roles,
  isLeadership,
  isOpen,
  mayCommand,
  mayCreate,
  operationKindKey,
  participantCount,
} from "../../base/ops/page";
import {
  DELETABLE_OPERATION,
  DESTRUCTIVE_MOVES,
  operationMoves,
  opsErrorSentence,
} from "../../base/ops/rules";
import type {
  Operation,
  OpsSnapshot,
  Participation,
} from "../../base/ops/snapshot";
import { useI18n } from "../context";
import { AlertDialog } from "../kit/AlertDialog";
import { Button, ErrorText, Muted } from "../kit/basics";
import { TabRow } from "../kit/TabRow";
import { WindowedList } from "../kit/WindowedList";
import { CommsTab } from "./CommsTab";
import { CreateOperationForm } from "./CreateOperationForm";
import { ParticipationPanel } from "./ParticipationPanel";
import { RosterTab } from "./RosterTab";
import { AssetsTab } from "./AssetsTab";
import { UnitsTab } from "./UnitsTab";
import { STATUS_ICON } from "./icons";
import { OrdersTab } from "../orders/OrdersTab";
import { RequestsTab } from "../orders/RequestsTab";
import { DebriefTab } from "../debrief/DebriefTab";
import type { DebriefClient } from "../../base/debrief/debrief";
import type { PreflightClient } from "../../base/preflight/client";
import { openFindingCount, seatCrew } from "../../base/preflight/model";
import { PreflightTab } from "../preflight/PreflightTab";
import type { RequestOutbox } from "../../base/orders/outbox";
import type { ActionsClient } from "../../base/server/clients";
import {
  type HubRegistry,
  seedFromParticipation,
} from "../../base/telemetry/registry";
import type { Runner } from "./runner";

export interface OpsPageProps {
  ops: OpsClient;
  /** Subscribes to every change of the connection the client belongs to. */
  subscribe(listener: () => void): () => void;
  online: boolean;
  roles: Roles;
  nameOf(accountId: string): string;
  onOpenChannel(channelId: string): void;
  onOpenTactical(boardId: string): void;
  /** Opens an operation at a tab; each new nonce applies once. */
  focus?: OpsFocus | null;
  /** The connection's field clients: action deck, request outbox, debriefs. */
  field?: OpsField;
}

export interface OpsField {
  actions: ActionsClient;
  outbox: RequestOutbox;
  debrief: DebriefClient;
  /** Binds a participant telemetry hub to the selected operation. */
  telemetry?: HubRegistry;
  /** Readiness checks; without it the page has no readiness tab. */
  preflight?: PreflightClient;
  onOpenKnowledge?(id: string): void;
  onOpenTraining?(id: string): void;
}

export interface OpsFocus {
  operationId: string;
  tab: string;
  nonce: number;
}

const TABS: OpsTab[] = [
  "roster",
  "units",
  "assets",
  "comms",
  "orders",
  "requests",
  "preflight",
  "debrief",
];

const operationKey = (o: Operation) => o.id;

// An operation's participations keep their list while none of them changes,
// so a line's count is worked out again only for the operation an event
// touched.
const counts = new WeakMap<readonly Participation[], number>();
function countOf(group: readonly Participation[]): number {
  let count = counts.get(group);
  if (count === undefined) {
    count = participantCount(group);
    counts.set(group, count);
  }
  return count;
}

/**
 * The value `make` gives, made again only when one of `keys` changed since
 * the last time (compared one by one, by identity).
 */
function useKept<T>(keys: readonly unknown[], make: () => T): T {
  const kept = useRef<{ keys: readonly unknown[]; value: T } | null>(null);
  const was = kept.current;
  if (
    was &&
    was.keys.length === keys.length &&
    was.keys.every((k, i) => Object.is(k, keys[i]))
  )
    return was.value;
  const value = make();
  kept.current = { keys, value };
  return value;
}

/**
 * A part of the open operation's screen drawn again only when one of its
 * `keys` changed (compared one by one, by identity): an event about one
 * member draws that member's row, not the header, tabs and own panel around
 * it. `draw` may read only what its keys stand for.
 */
const Kept = memo(
  function Kept({ draw }: { keys: readonly unknown[]; draw: () => ReactNode }) {
    return <>{draw()}</>;
  },
  (a, b) =>
    a.keys.length === b.keys.length &&
    a.keys.every((k, i) => Object.is(k, b.keys[i])),
);

/** The snapshot's lists the open operation's screen reads beside its own groups. */
const OWN_LISTS = new Set(["seq", "operations", "participations", "units"]);
const detailLists = (snapshot: OpsSnapshot) =>
  Object.keys(snapshot)
    .filter((key) => !OWN_LISTS.has(key))
    .sort()
    .map((key) => (snapshot as unknown as Record<string, unknown>)[key]);

export function OperationsPage(props: OpsPageProps) {
  const { ops, online, roles, subscribe } = props;
  const { t, fmt, locale } = useI18n();
  // An operations change redraws the list and, when it touches the open
  // operation, its screen; any other change of the connection (names,
  // roles, debriefs, readiness) redraws the screen whatever it shows.
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  const [other, otherChange] = useReducer((n: number) => n + 1, 0);
  const seenData = useRef(ops.data);
  useEffect(
    () =>
      subscribe(() => {
        if (ops.data === seenData.current) otherChange();
        else {
          seenData.current = ops.data;
          refresh();
        }
      }),
    [subscribe, ops],
  );
  // Relative times are redrawn every 30 s, and read the clock when drawn.
  const [tick, nextTick] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    const timer = setInterval(nextTick, 30_000);
    return () => clearInterval(timer);
  }, []);

  const [selected, setSelected] = useState<string | null>(null);
  const [tab, setTab] = useState<OpsTab>("roster");
  const [creating, setCreating] = useState(false);
  const [busy, setBusy] = useState(false);
  const listBox = useRef<HTMLElement>(null);
  const [error, setError] = useState<string | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const [confirmMove, setConfirmMove] = useState<string | null>(null);
  const [confirmDelete, setConfirmDelete] = useState(false);

  const focus = props.focus ?? null;
  useEffectOn([focus?.nonce], () => {
    if (!focus) return;
    if (focus.operationId) setSelected(focus.operationId);
    if ((TABS as string[]).includes(focus.tab)) setTab(focus.tab as OpsTab);
    setCreating(false);
  });

  const s = ops.data;
  const operations = s.operations;
  // Nothing chosen, or the chosen one not (or no longer) in the list: the
  // first one is shown. The choice itself is kept, so an operation asked for
  // before the list arrived is shown once it does, instead of being replaced
  // by whatever came first.
  const op =
    (selected !== null ? ops.operation(selected) : undefined) ??
    operations[0] ??
    null;

  // The member's telemetry hub follows the selected operation and starts
  // from what the server already knows of the member.
  const registry = props.field?.telemetry;
  useEffect(() => registry?.subscribe(otherChange), [registry]);
  const mine = op ? ops.participation(op.id, roles.selfId) : undefined;
  useEffectOn([registry, op?.id, online, mine], () => {
    if (!registry) return;
    if (!op || !online) {
      registry.release();
      return;
    }
    const hub = registry.hubForOperation(op.id, (patch) =>
      ops.write("ops.participation.set", patch),
    );
    if (mine) seedFromParticipation(hub, mine);
  });

  const runner: Runner = useMemo(
    () => ({
      busy,
      run(call, then) {
        setBusy(true);
        setError(null);
        setStatus(null);
        call()
          .then((result) => then?.(result))
          .catch((e: unknown) => setError(opsErrorSentence(e, t)))
          .finally(() => setBusy(false));
      },
    }),
    [busy, t],
  );
  const select = useCallback((id: string) => {
    setSelected(id);
    setCreating(false);
  }, []);

  const statusLabel = (st: string) => labelOf(t, "ops.status.", st);
  const move = (to: string) =>
    runner.run(
      () => ops.write("ops.operation.setStatus", { id: op!.id, status: to }),
      (answer) => {
        const a = answer as { changed?: boolean; operation?: Operation };
        const label = statusLabel(a.operation?.status ?? to);
        setStatus(
          t(a.changed ? "ops.transition.changed" : "ops.transition.unchanged", {
            status: label,
          }),
        );
        setConfirmMove(null);
      },
    );

  const openId = op?.id ?? null;
  const list = (
    <nav className="cv-ops-list" aria-label={t("ops.title")} ref={listBox}>
      <div className="cv-ops-list-head">
        <h2>{t("ops.title")}</h2>
        {mayCreate(roles) && (
          <Button
            variant="primary"
            disabled={!online}
            onClick={() => setCreating(true)}
            testId="ops-new"
          >
            {"+ "}
            {t("ops.new")}
          </Button>
        )}
      </div>
      {!online && <Muted>{t("common.offline")}</Muted>}
      {online && !ops.loaded && ops.loadError === null && (
        <Muted>{t("common.loading")}</Muted>
      )}
      {ops.loadError !== null && (
        <div>
          <ErrorText testId="ops-load-error">{ops.loadError}</ErrorText>
          <Button onClick={() => void ops.load()}>{t("common.retry")}</Button>
        </div>
      )}
      {ops.loaded && operations.length === 0 && <Muted>{t("ops.empty")}</Muted>}
      <WindowedList
        items={operations}
        keyOf={operationKey}
        estimate={52}
        scroller={listBox}
        keepKey={openId}
      >
        {(o) => {
          const id = o.id;
          return (
            <OperationEntry
              o={o}
              count={countOf(ops.participationsOf(id))}
              current={id === openId}
              tick={tick}
              onSelect={select}
            />
          );
        }}
      </WindowedList>
    </nav>
  );

  // The open operation's screen is made again only when what it shows
  // changed: an event about another operation leaves it as it is.
  const detail = useKept(
    [
      creating,
      op,
      op && ops.participationsOf(op.id),
      op && ops.unitsOf(op.id),
      ...detailLists(s),
      ops.loaded,
      other,
      tick,
      locale,
      tab,
      busy,
      error,
      status,
      confirmMove,
      confirmDelete,
      online,
      roles,
      props.nameOf,
      props.onOpenChannel,
      props.onOpenTactical,
      props.field,
    ],
    () => detailOf(),
  );
  function detailOf() {
    const now = Date.now();
    let detail;
    if (creating) {
      detail = (
        <CreateOperationForm
          runner={runner}
          error={error}
          onCancel={() => setCreating(false)}
          onCreate={(params) =>
            runner.run(
              () => ops.write("ops.operation.create", params),
              (created) => {
                const id = (created as { id?: unknown } | null)?.id;
                if (typeof id === "string") setSelected(id);
                setCreating(false);
              },
            )
          }
        />
      );
    } else if (op === null) {
      detail = ops.loaded ? <Muted>{t("ops.selectPrompt")}</Muted> : null;
    } else {
      const units = ops.unitsOf(op.id);
      const command = mayCommand(roles, op);
      const leadership = isLeadership(roles, op, units);
      const counts = {
        roster: ops.participationsOf(op.id).length,
        units: units.length,
        assets: ops.eventAssetsOf(op.id).length,
        comms: ops.commsGroupsOf(op.id).length,
        orders: ops.ordersOf(op.id).filter((o) => o.status === "issued").length,
        requests: ops.requestsOf(op.id).length,
        debrief: props.field?.debrief.annotations.get(op.id)?.length ?? 0,
        preflight: props.field?.preflight
          ? openFindingCount(props.field.preflight.result(op.id))
          : 0,
      };
      const field = props.field;
      const moves = command ? operationMoves(op.status) : [];
      const commander = op.commanderId ? props.nameOf(op.commanderId) : "";
      const kindKey = operationKindKey(op.kind);
      const hub =
        registry && registry.currentKey() === op.id ? registry.current() : null;
      const header = () => (
        <header className="cv-ops-header">
          <div className="cv-ops-title">
            <span
              className="cv-ops-status"
              data-status={op.status}
              data-testid="ops-status"
            >
              <span aria-hidden="true">{STATUS_ICON[op.status] ?? "·"}</span>{" "}
              {statusLabel(op.status)}
            </span>
            <h2 data-testid="ops-name">{op.name}</h2>
            <span className="cv-muted" data-testid="ops-kind">
              {kindKey ? t(kindKey) : op.kind}
            </span>
          </div>
          <p className="cv-muted">
            {t("ops.header.commander")}: {commander}
            {op.startedAt
              ? ` · ${t("ops.header.started", { when: fmt.relative(op.startedAt, now) })}`
              : op.scheduledAt
                ? ` · ${t("ops.header.scheduled", { when: fmt.dateTime(op.scheduledAt) })}`
                : ""}
          </p>
          {op.description && <p>{op.description}</p>}
          <div className="cv-ops-moves">
            {moves.map((to) => (
              <Button
                key={to}
                variant={
                  to === "live"
                    ? "primary"
                    : DESTRUCTIVE_MOVES.has(to)
                      ? "danger"
                      : "secondary"
                }
                disabled={busy || !online}
                testId={`ops-move-${to}`}
                onClick={() =>
                  DESTRUCTIVE_MOVES.has(to) ? setConfirmMove(to) : move(to)
                }
              >
                {t(`ops.transition.${to}`)}
              </Button>
            ))}
            {op.tacticalBoardId && (
              <Button
                title={t("ops.header.board", { id: op.tacticalBoardId })}
                onClick={() => props.onOpenTactical(op.tacticalBoardId)}
              >
                {t("ops.header.openTactical")}
              </Button>
            )}
            {command && DELETABLE_OPERATION.has(op.status) && (
              <Button
                variant="danger"
                disabled={busy || !online}
                testId="ops-delete"
                onClick={() => setConfirmDelete(true)}
              >
                {t("ops.header.delete")}
              </Button>
            )}
          </div>
          {status && (
            <p role="status" data-testid="ops-status-line">
              {status}
            </p>
          )}
          {tab !== "roster" && (
            <ErrorText testId="ops-error">{error}</ErrorText>
          )}
        </header>
      );
      const tabRow = () => (
        <TabRow label={op.name} selected={tab}>
          {TABS.filter((id) => id !== "preflight" || field?.preflight).map(
            (id) => (
              <button
                key={id}
                type="button"
                role="tab"
                aria-selected={tab === id}
                className="cv-ops-tab"
                data-testid={`ops-tab-${id}`}
                onClick={() => setTab(id)}
              >
                {t(`ops.tab.${id}`)} ({counts[id as keyof typeof counts]})
              </button>
            ),
          )}
        </TabRow>
      );
      detail = (
        <div className="cv-ops-detail" data-testid="ops-detail">
          <Kept
            keys={[
              op,
              commander,
              command,
              busy,
              online,
              status,
              tab !== "roster" && error,
              tick,
              locale,
              props.onOpenTactical,
            ]}
            draw={header}
          />
          <Kept
            key={op.id}
            keys={[
              op,
              ops.participation(op.id, roles.selfId),
              units,
              s.eventAssets,
              roles,
              leadership,
              runner,
              tab === "roster" && error,
              hub,
              other,
              tick,
              locale,
            ]}
            draw={() => (
              <ParticipationPanel
                ops={ops}
                op={op}
                roles={roles}
                leadership={leadership}
                runner={runner}
                error={tab === "roster" ? error : null}
                now={now}
                hub={hub}
              />
            )}
          />
          <Kept
            keys={[
              op,
              tab,
              locale,
              !!field?.preflight,
              ...Object.values(counts),
            ]}
            draw={tabRow}
          />
          <div role="tabpanel" className="cv-ops-tabpanel">
            {tab === "roster" ? (
              <RosterTab
                ops={ops}
                op={op}
                leadership={leadership}
                runner={runner}
                nameOf={props.nameOf}
                now={now}
              />
            ) : tab === "units" ? (
              <UnitsTab
                ops={ops}
                op={op}
                leadership={leadership}
                runner={runner}
                nameOf={props.nameOf}
              />
            ) : tab === "assets" ? (
              <AssetsTab
                ops={ops}
                op={op}
                selfId={roles.selfId}
                leadership={leadership}
                runner={runner}
                nameOf={props.nameOf}
              />
            ) : tab === "orders" ? (
              <OrdersTab
                ops={ops}
                op={op}
                roles={roles}
                leadership={leadership}
                runner={runner}
                online={online}
                actions={field?.actions ?? null}
                nameOf={props.nameOf}
                now={now}
              />
            ) : tab === "requests" && field ? (
              <RequestsTab
                ops={ops}
                op={op}
                roles={roles}
                runner={runner}
                online={online}
                outbox={field.outbox}
                nameOf={props.nameOf}
                now={now}
              />
            ) : tab === "preflight" && field?.preflight ? (
              <PreflightTab
                preflight={field.preflight}
                ctx={{
                  op,
                  units,
                  participations: ops.participationsOf(op.id),
                  eventAssets: ops.eventAssetsOf(op.id),
                  qualifications: s.qualifications,
                  online,
                  manage: command,
                  nameOf: props.nameOf,
                  pageBusy: busy,
                  assign: (accountId, unitId, role) =>
                    ops.write("ops.participation.set", {
                      operationId: op.id,
                      accountId,
                      unitId,
                      role,
                    }),
                  seat: (eventAssetId, station, accountId) => {
                    const asset = ops
                      .eventAssetsOf(op.id)
                      .find((a) => a.id === eventAssetId);
                    return ops.write("ops.eventAsset.update", {
                      id: eventAssetId,
                      crew: seatCrew(asset?.crew ?? [], station, accountId),
                    });
                  },
                }}
              />
            ) : tab === "debrief" && field ? (
              <DebriefTab
                debrief={field.debrief}
                op={op}
                units={units}
                participations={ops.participationsOf(op.id)}
                online={online}
                leadership={leadership}
                selfId={roles.selfId}
                nameOf={props.nameOf}
                onOpenTactical={props.onOpenTactical}
                onOpenKnowledge={field.onOpenKnowledge}
                onOpenTraining={field.onOpenTraining}
              />
            ) : tab === "comms" ? (
              <CommsTab
                ops={ops}
                op={op}
                roles={roles}
                runner={runner}
                nameOf={props.nameOf}
                onOpenChannel={props.onOpenChannel}
                now={now}
              />
            ) : null}
          </div>
          {confirmMove && (
            <AlertDialog
              title={t("ops.transition.confirm", {
                action: t(`ops.transition.${confirmMove}`),
              })}
              cancelLabel={t("common.cancel")}
              onCancel={() => setConfirmMove(null)}
              testId="ops-confirm-move"
              actions={[
                {
                  label: t(`ops.transition.${confirmMove}`),
                  tone: "danger",
                  disabled: busy,
                  onClick: () => move(confirmMove),
                },
              ]}
            />
          )}
          {confirmDelete && (
            <AlertDialog
              title={t("ops.header.deleteConfirm")}
              cancelLabel={t("common.cancel")}
              onCancel={() => setConfirmDelete(false)}
              testId="ops-confirm-delete"
              actions={[
                {
                  label: t("common.delete"),
                  tone: "danger",
                  disabled: busy,
                  onClick: () =>
                    runner.run(
                      () => ops.write("ops.operation.delete", { id: op.id }),
                      () => setConfirmDelete(false),
                    ),
                },
              ]}
            />
          )}
        </div>
      );
    }

    return detail;
  }

  return (
    <div className="cv-ops" data-testid="ops-page">
      {list}
      <section className="cv-ops-main">{detail}</section>
    </div>
  );
}

/** An operation in the list; drawn again only when its own line changes. */
const OperationEntry = memo(function OperationEntry({
  o,
  count,
  current,
  tick,
  onSelect,
}: {
  o: Operation;
  count: number;
  current: boolean;
  /** Moves on when relative times are due to be drawn again. */
  tick: number;
  onSelect(id: string): void;
}) {
  const { t, fmt } = useI18n();
  void tick;
  const now = Date.now();
  return (
    <button
      type="button"
      className="cv-ops-entry"
      aria-current={current ? "true" : undefined}
      data-testid="ops-entry"
      data-operation-id={o.id}
      onClick={() => onSelect(o.id)}
    >
      <span className="cv-ops-entry-name">
        <span aria-hidden="true" data-status={o.status}>
          {STATUS_ICON[o.status] ?? "·"}
        </span>{" "}
        {o.name}
      </span>
      <span className="cv-muted cv-ops-entry-meta">
        {labelOf(t, "ops.status.", o.status)} ·{" "}
        {t("ops.list.participants", { count })} ·{" "}
        {o.scheduledAt
          ? t("ops.list.scheduled", {
              when: fmt.relative(o.scheduledAt, now),
            })
          : t("ops.list.unscheduled")}
      </span>
    </button>
  );
});

export { isOpen };
