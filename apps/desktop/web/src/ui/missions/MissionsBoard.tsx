import { useEffect, useMemo, useReducer, useRef, useState } from "react";
import { useEffectOn } from "../kit/effectOn";
import {
  type HistoryState,
  MISSION_SORTS,
  MISSION_TABS,
  type Mission,
  type MissionFilter,
  type MissionRoles,
  type MissionSort,
  type MissionTab,
  addHistoryPage,
  asMission,
  countdown,
  emptyFilter,
  emptyForm,
  emptyHistory,
  emptyKey,
  filterChoices,
  formFrom,
  isExpired,
  isOpenMission,
  matchesFilter,
  missionRights,
  missionStatusIcon,
  readHistoryPage,
  riskIcon,
  sortMissions,
  tabMissions,
  teamOrder,
} from "../../base/missions/board";
import type { OpsClient } from "../../base/ops/client";
import { opsErrorSentence } from "../../base/ops/rules";
import type { CatalogSource } from "../catalog/useCatalog";
import { useI18n } from "../context";
import { Button, ErrorText, Muted } from "../kit/basics";
import { TabRow } from "../kit/TabRow";
import { MissionDetails } from "./MissionDetails";
import { MissionForm } from "./MissionForm";
import { Select } from "../kit/Select";
import { failureText } from "../../base/errorText";

type Drawer =
  | { kind: "none" }
  | { kind: "details"; id: string }
  | { kind: "edit"; id: string }
  | { kind: "create" };

export interface MissionsBoardProps {
  ops: OpsClient;
  subscribe(listener: () => void): () => void;
  online: boolean;
  roles: MissionRoles;
  nameOf(accountId: string): string;
  channels: { id: string; name: string }[];
  catalog: CatalogSource | null;
  onOpenChannel(channelId: string): void;
  /** Asks for the display names of the accounts the board shows. */
  resolveNames?(accountIds: string[]): void;
  /** Opens a mission's details; each new nonce applies once. */
  focus?: { missionId: string; nonce: number } | null;
}

const AVATARS = 4;

export function MissionsBoard(props: MissionsBoardProps) {
  const { ops, online, roles, nameOf, subscribe } = props;
  const { t, fmt, locale } = useI18n();
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  useEffect(() => subscribe(refresh), [subscribe]);
  const [, tick] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    const timer = setInterval(tick, 30_000);
    return () => clearInterval(timer);
  }, []);
  const now = Date.now();

  const [tab, setTab] = useState<MissionTab>("active");
  const [filter, setFilter] = useState<MissionFilter>(emptyFilter);
  const [drawer, setDrawer] = useState<Drawer>({ kind: "none" });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [history, setHistory] = useState<HistoryState>(emptyHistory);
  const historyGen = useRef(0);

  const compare = useMemo(() => {
    const collator = new Intl.Collator(locale);
    return (a: string, b: string) => collator.compare(a, b);
  }, [locale]);

  const live = ops.data.missions.map(asMission).filter(isOpenMission);
  const liveIds = live
    .map((m) => m.id)
    .sort()
    .join(",");
  const historyTab = tab === "completed" || tab === "history";

  const loadHistory = (first: boolean, cursor = "") => {
    if (!online) return;
    const gen = first ? ++historyGen.current : historyGen.current;
    setHistory((h) => ({ ...h, loading: true, error: null }));
    ops
      .call("ops.mission.history", { before: first ? "" : cursor, limit: 50 })
      .then(
        (answer) => {
          if (gen !== historyGen.current) return;
          setHistory((h) => addHistoryPage(h, readHistoryPage(answer), first));
        },
        (e: unknown) => {
          if (gen !== historyGen.current) return;
          setHistory((h) => ({
            ...h,
            loading: false,
            error: t("missions.loadError", {
              message: failureText(e),
            }),
          }));
        },
      );
  };

  // The history starts afresh when its tabs are shown, the link comes online,
  // or the live missions change underneath them.
  useEffectOn([historyTab, online, liveIds], () => {
    if (historyTab && online) loadHistory(true);
  });

  useEffectOn([props.focus?.nonce], () => {
    const f = props.focus;
    if (f) setDrawer({ kind: "details", id: f.missionId });
  });

  const all = [...live, ...history.missions];
  const people = all
    .flatMap((m) => [
      m.leaderId,
      m.createdBy,
      ...m.members.map((x) => x.accountId),
    ])
    .filter(Boolean);
  const peopleKey = [...new Set(people)].sort().join(",");
  useEffectOn([peopleKey], () => {
    if (peopleKey) props.resolveNames?.(peopleKey.split(","));
  });
  const choices = filterChoices(all, compare);
  const unfiltered = tabMissions(tab, live, history.missions);
  const rows = sortMissions(
    unfiltered.filter((m) => matchesFilter(m, filter)),
    filter.sort,
    compare,
  );
  const find = (id: string) =>
    live.find((m) => m.id === id) ??
    history.missions.find((m) => m.id === id) ??
    null;

  const run = (call: () => Promise<unknown>, then?: (r: unknown) => void) => {
    setBusy(true);
    setError(null);
    call()
      .then((r) => then?.(r))
      .catch((e: unknown) => setError(opsErrorSentence(e, t)))
      .finally(() => setBusy(false));
  };
  const join = (m: Mission, role = "") =>
    run(() => ops.write("ops.mission.join", { id: m.id, role }));
  const leave = (m: Mission) =>
    run(() => ops.write("ops.mission.leave", { id: m.id }));
  const setStatus = (m: Mission, status: string) =>
    run(() => ops.write("ops.mission.setStatus", { id: m.id, status }));

  const operations = ops.data.operations.map((o) => ({
    id: o.id,
    name: o.name,
  }));
  const operationName = (id: string) =>
    operations.find((o) => o.id === id)?.name ?? "";

  const countOf = (status: string) =>
    live.filter((m) => m.status === status).length;
  const tabLabel = (id: MissionTab) =>
    id === "available" || id === "active"
      ? t("missions.tab.count", {
          label: t(`missions.tab.${id}`),
          count: countOf(id),
        })
      : t(`missions.tab.${id}`);

  let side = null;
  if (drawer.kind === "create" || drawer.kind === "edit") {
    const editing = drawer.kind === "edit" ? find(drawer.id) : null;
    side = (
      <aside
        className="cv-mission-drawer"
        aria-label={t("missions.form.title")}
      >
        <MissionForm
          key={editing?.id ?? "new"}
          initial={editing ? formFrom(editing) : emptyForm()}
          editing={editing !== null}
          busy={busy}
          error={error}
          operations={operations}
          channels={props.channels}
          catalog={props.catalog}
          onCancel={() =>
            setDrawer(
              editing ? { kind: "details", id: editing.id } : { kind: "none" },
            )
          }
          onSubmit={(params) =>
            editing
              ? run(
                  () =>
                    ops.write("ops.mission.update", {
                      id: editing.id,
                      ...params,
                    }),
                  () => setDrawer({ kind: "details", id: editing.id }),
                )
              : run(
                  () => ops.write("ops.mission.create", params),
                  () => {
                    setDrawer({ kind: "none" });
                    setTab("available");
                  },
                )
          }
        />
      </aside>
    );
  } else if (drawer.kind === "details") {
    const m = find(drawer.id);
    if (m)
      side = (
        <MissionDetails
          mission={m}
          rights={missionRights(m, roles)}
          selfId={roles.selfId}
          busy={busy || !online}
          error={error}
          now={now}
          operationName={operationName(m.operationId)}
          nameOf={nameOf}
          onClose={() => setDrawer({ kind: "none" })}
          onJoin={(role) => join(m, role)}
          onLeave={() => leave(m)}
          onStatus={(status) => setStatus(m, status)}
          onProgress={(progress) =>
            run(() =>
              ops.write("ops.mission.setProgress", { id: m.id, progress }),
            )
          }
          onEdit={() => setDrawer({ kind: "edit", id: m.id })}
          onDelete={() =>
            run(
              () => ops.write("ops.mission.delete", { id: m.id }),
              () => setDrawer({ kind: "none" }),
            )
          }
          onOpenChannel={props.onOpenChannel}
        />
      );
  }

  const select = (
    value: string,
    all: string,
    options: string[],
    label: (v: string) => string,
    onChange: (v: string) => void,
    testId: string,
  ) => (
    <Select
      className="gu-input"
      value={value}
      aria-label={all}
      data-testid={testId}
      onChange={(v) => onChange(v)}
    >
      <option value="">{all}</option>
      {options.map((o) => (
        <option key={o} value={o}>
          {label(o)}
        </option>
      ))}
    </Select>
  );

  return (
    <div className="cv-missions" data-testid="missions-board">
      <div className="cv-missions-main">
        <header className="cv-missions-head">
          <div>
            <h2>{t("missions.title")}</h2>
            <p className="cv-muted">{t("missions.subtitle")}</p>
          </div>
          <Button
            variant="primary"
            disabled={!online}
            testId="missions-new"
            onClick={() => {
              setError(null);
              setDrawer({ kind: "create" });
            }}
          >
            {"+ "}
            {t("missions.new")}
          </Button>
        </header>
        <TabRow label={t("missions.title")} selected={tab}>
          {MISSION_TABS.map((id) => (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={tab === id}
              className="cv-ops-tab"
              data-testid={`missions-tab-${id}`}
              onClick={() => setTab(id)}
            >
              {tabLabel(id)}
            </button>
          ))}
        </TabRow>
        <div className="cv-missions-filters">
          <input
            className="gu-input"
            type="search"
            placeholder={t("missions.search")}
            aria-label={t("missions.search")}
            value={filter.query}
            data-testid="missions-search"
            onChange={(e) => setFilter({ ...filter, query: e.target.value })}
          />
          {select(
            filter.system,
            t("missions.filter.allSystems"),
            choices.systems,
            (v) => v,
            (system) => setFilter({ ...filter, system }),
            "missions-filter-system",
          )}
          {select(
            filter.kind,
            t("missions.filter.allTypes"),
            choices.kinds,
            (v) => v,
            (kind) => setFilter({ ...filter, kind }),
            "missions-filter-kind",
          )}
          {select(
            filter.risk,
            t("missions.filter.allRisks"),
            choices.risks,
            (v) => t(`missions.risk.${v}`),
            (risk) => setFilter({ ...filter, risk }),
            "missions-filter-risk",
          )}
          <label className="cv-missions-sort">
            {t("missions.sort.label")}
            <Select
              className="gu-input"
              value={filter.sort}
              data-testid="missions-sort"
              onChange={(v) => setFilter({ ...filter, sort: v as MissionSort })}
            >
              {MISSION_SORTS.map((s) => (
                <option key={s} value={s}>
                  {t(`missions.sort.${s}`)}
                </option>
              ))}
            </Select>
          </label>
        </div>
        {drawer.kind === "none" && (
          <ErrorText testId="missions-error">{error}</ErrorText>
        )}
        {!online ? (
          <Muted>{t("common.offline")}</Muted>
        ) : historyTab ? (
          history.error && (
            <div>
              <ErrorText testId="missions-history-error">
                {history.error}
              </ErrorText>
              <Button onClick={() => loadHistory(true)}>
                {t("common.retry")}
              </Button>
            </div>
          )
        ) : ops.loadError !== null ? (
          <div>
            <ErrorText testId="missions-load-error">
              {t("missions.loadError", { message: ops.loadError })}
            </ErrorText>
            <Button onClick={() => void ops.load()}>{t("common.retry")}</Button>
          </div>
        ) : (
          !ops.loaded && <Muted>{t("common.loading")}</Muted>
        )}
        {online &&
          (ops.loaded || historyTab) &&
          rows.length === 0 &&
          !history.loading && (
            <Muted>{t(emptyKey(tab, unfiltered.length))}</Muted>
          )}
        <ul className="cv-missions-list">
          {rows.map((m) => {
            const rights = missionRights(m, roles);
            const team = teamOrder(m);
            return (
              <li
                key={m.id}
                className="cv-mission-row"
                data-testid="mission-row"
                data-mission-id={m.id}
                data-mission-status={m.status}
                data-closed={!isOpenMission(m) || undefined}
              >
                <div className="cv-mission-main">
                  <span className="cv-chip" data-mission-status={m.status}>
                    <span aria-hidden="true">
                      {missionStatusIcon(m.status)}
                    </span>{" "}
                    {t(`missions.status.${m.status}`)}
                  </span>
                  <button
                    type="button"
                    className="cv-mission-title"
                    onClick={() => {
                      setError(null);
                      setDrawer({ kind: "details", id: m.id });
                    }}
                  >
                    {m.title}
                  </button>
                  {m.kind && <span className="cv-muted">{m.kind}</span>}
                  {m.description && (
                    <p className="cv-mission-line">{m.description}</p>
                  )}
                  {m.status === "active" && (
                    <span className="cv-mission-progress">
                      <progress
                        max={100}
                        value={m.progress}
                        aria-label={t("missions.row.progress")}
                      />{" "}
                      {fmt.percent(m.progress)}
                    </span>
                  )}
                </div>
                <div className="cv-mission-place">
                  <span>
                    {[m.system, m.location].filter(Boolean).join(" · ") || "—"}
                  </span>
                  <span
                    className={
                      isExpired(m.expiresAt, now)
                        ? "cv-text-warning"
                        : "cv-muted"
                    }
                  >
                    {!m.expiresAt
                      ? t("missions.row.noDeadline")
                      : isExpired(m.expiresAt, now)
                        ? t("missions.row.expired")
                        : t("missions.row.endsIn", {
                            time: countdown(m.expiresAt, now) ?? "",
                          })}
                  </span>
                </div>
                <div className="cv-mission-risk" data-risk={m.risk}>
                  <span aria-hidden="true">{riskIcon(m.risk)}</span>{" "}
                  {t(`missions.risk.${m.risk || "unknown"}`)}
                </div>
                <div className="cv-mission-reward">{m.reward || "—"}</div>
                <div
                  className="cv-mission-team-cell"
                  role="group"
                  aria-label={t("missions.row.team")}
                >
                  <span data-testid="mission-team-count">
                    {m.teamSlots > 0
                      ? t("missions.row.teamCount", {
                          count: m.members.length,
                          capacity: m.teamSlots,
                        })
                      : t("missions.row.teamOpen")}
                  </span>
                  <span className="cv-mission-avatars">
                    {team.slice(0, AVATARS).map((x) => {
                      const name =
                        x.accountId === roles.selfId
                          ? t("common.you")
                          : nameOf(x.accountId);
                      return (
                        <span
                          key={x.accountId}
                          className="cv-mission-avatar"
                          title={
                            x.accountId === m.leaderId ? `★ ${name}` : name
                          }
                        >
                          {x.accountId === m.leaderId ? "★" : ""}
                          {name.slice(0, 1).toUpperCase()}
                        </span>
                      );
                    })}
                    {team.length > AVATARS && (
                      <span className="cv-muted">
                        {t("missions.row.more", {
                          count: team.length - AVATARS,
                        })}
                      </span>
                    )}
                  </span>
                </div>
                <div className="cv-mission-buttons">
                  {m.commsChannelId && (
                    <Button
                      onClick={() => props.onOpenChannel(m.commsChannelId)}
                    >
                      {"♪ "}
                      {t("missions.row.comms")}
                    </Button>
                  )}
                  {rights.join && (
                    <Button
                      variant="primary"
                      disabled={busy || !online}
                      testId="mission-join"
                      onClick={() => join(m)}
                    >
                      {t("missions.row.join")}
                    </Button>
                  )}
                  {rights.leave && (
                    <Button
                      disabled={busy || !online}
                      testId="mission-leave"
                      onClick={() => leave(m)}
                    >
                      {t("missions.row.leave")}
                    </Button>
                  )}
                  {rights.activate && (
                    <Button
                      disabled={busy || !online}
                      onClick={() => setStatus(m, "active")}
                    >
                      {t("missions.row.activate")}
                    </Button>
                  )}
                  {rights.settle && (
                    <Button
                      disabled={busy || !online}
                      onClick={() => setStatus(m, "completed")}
                    >
                      {t("missions.row.complete")}
                    </Button>
                  )}
                  <Button
                    testId="mission-details"
                    onClick={() => {
                      setError(null);
                      setDrawer({ kind: "details", id: m.id });
                    }}
                  >
                    {t("missions.row.details")}
                  </Button>
                </div>
              </li>
            );
          })}
        </ul>
        {historyTab && online && !history.exhausted && (
          <Button
            disabled={history.loading}
            testId="missions-history-more"
            onClick={() => loadHistory(false, history.cursor)}
          >
            {t("missions.historyMore")}
          </Button>
        )}
      </div>
      {side}
    </div>
  );
}
