import { useEffect, useMemo, useReducer, useState } from "react";
import { useEffectOn } from "../kit/effectOn";
import type { OpsClient } from "../../base/ops/client";
import type { Roles } from "../../base/ops/page";
import { opsErrorSentence } from "../../base/ops/rules";
import {
  type LedgerEntry,
  type LogRequest,
  type Transfer,
  historyFrom,
  ledgerFrom,
  logisticsOf,
  num,
} from "../../base/logistics/records";
import {
  FIGURES,
  FIGURE_TAB,
  LOG_TABS,
  type LogTab,
  figures,
  isLogTab,
  linesOf,
  mayManage,
  newestFirst,
  stockRows,
} from "../../base/logistics/rules";
import type { CatalogSource } from "../catalog/useCatalog";
import { useI18n } from "../context";
import { Button, ErrorText, Muted } from "../kit/basics";
import { TabRow } from "../kit/TabRow";
import { InventoryTab } from "./InventoryTab";
import { OperationsTab } from "./OperationsTab";
import { ApprovalsTab, RequestsTab } from "./RequestsTab";
import { TransfersTab } from "./TransfersTab";
import {
  Choice,
  type LogContext,
  LogProvider,
  TextInput,
  useLog,
  FormActions,
} from "./shared";

export interface LogFocus {
  tab: string;
  operationId: string;
  nonce: number;
}

export interface LogisticsPageProps {
  ops: OpsClient;
  subscribe(listener: () => void): () => void;
  online: boolean;
  roles: Roles;
  /** A person's name as this section shows it. */
  nameOf(accountId: string): string;
  focus?: LogFocus | null;
  catalog?: CatalogSource | null;
}

const COUNTED: Partial<
  Record<LogTab, "pendingApprovals" | "activeRequests" | "activeTransfers">
> = {
  approvals: "pendingApprovals",
  requests: "activeRequests",
  transfers: "activeTransfers",
};

const WARN: ReadonlySet<string> = new Set(["dueDeliveries", "lowStock"]);

export function LogisticsPage(props: LogisticsPageProps) {
  const { ops, online, roles, subscribe } = props;
  const { t, locale } = useI18n();
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  useEffect(() => subscribe(refresh), [subscribe]);
  const [, tick] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    const timer = setInterval(tick, 30_000);
    return () => clearInterval(timer);
  }, []);
  const now = Date.now();
  const [tab, setTab] = useState<LogTab>("overview");
  const [operationId, setOperationId] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const focus = props.focus ?? null;
  useEffectOn([focus?.nonce], () => {
    if (!focus) return;
    if (isLogTab(focus.tab)) setTab(focus.tab);
    if (focus.operationId) setOperationId(focus.operationId);
  });

  const s = ops.data;
  const l = useMemo(() => logisticsOf(s), [s]);
  const rows = useMemo(() => stockRows(l, locale), [l, locale]);
  const figs = figures(l, rows, now);
  const ctx: LogContext = {
    ops,
    l,
    rows,
    roles,
    online,
    now,
    nameOf: props.nameOf,
    catalog: props.catalog ?? null,
    itemName: (id) => l.items.find((i) => i.id === id)?.name ?? id,
    locationName: (id) => l.locations.find((x) => x.id === id)?.name ?? "—",
    runner: {
      busy,
      run(call, then) {
        setBusy(true);
        setError(null);
        call()
          .then((result) => then?.(result))
          .catch((e: unknown) => setError(opsErrorSentence(e, t)))
          .finally(() => setBusy(false));
      },
    },
  };

  let panel;
  if (!online) panel = <Muted>{t("common.offline")}</Muted>;
  else if (!ops.loaded) panel = <Muted>{t("common.loading")}</Muted>;
  else
    panel = (
      <>
        <ErrorText testId="log-error">{error}</ErrorText>
        {tab === "overview" ? (
          <Overview figs={figs} onOpen={setTab} />
        ) : tab === "inventory" || tab === "contributors" ? (
          <InventoryTab key={tab} contributors={tab === "contributors"} />
        ) : tab === "requests" ? (
          <RequestsTab />
        ) : tab === "approvals" ? (
          <ApprovalsTab />
        ) : tab === "transfers" ? (
          <TransfersTab />
        ) : tab === "locations" ? (
          <LocationsTab />
        ) : tab === "operations" ? (
          <OperationsTab chosen={operationId} onChoose={setOperationId} />
        ) : (
          <HistoryTab />
        )}
      </>
    );

  return (
    <LogProvider value={ctx}>
      <div className="cv-log" data-testid="logistics-page">
        <header className="cv-log-header">
          <h2>{t("log.title")}</h2>
          <p className="cv-muted">{t("log.subtitle")}</p>
        </header>
        <TabRow label={t("log.title")} selected={tab}>
          {LOG_TABS.map((id) => {
            const figure = COUNTED[id];
            const n = figure ? figs[figure] : 0;
            return (
              <button
                key={id}
                type="button"
                role="tab"
                aria-selected={tab === id}
                className="cv-ops-tab"
                data-testid={`log-tab-${id}`}
                onClick={() => {
                  setTab(id);
                  setError(null);
                }}
              >
                {t(`log.tab.${id}`)}
                {n > 0 && ` (${n})`}
              </button>
            );
          })}
        </TabRow>
        <div role="tabpanel" className="cv-log-panel">
          {panel}
        </div>
      </div>
    </LogProvider>
  );
}

/** Fetches again whenever the snapshot's seq moves; never cached. */
function useSeqFetch<T>(fetch: () => Promise<T>, empty: T): T {
  const c = useLog();
  const [value, setValue] = useState<T>(empty);
  const seq = c.ops.data.seq;
  useEffectOn([seq, c.online], () => {
    let live = true;
    fetch()
      .then((v) => live && setValue(v))
      .catch(() => live && setValue(empty));
    return () => {
      live = false;
    };
  });
  return value;
}

function Overview({
  figs,
  onOpen,
}: {
  figs: Record<string, number>;
  onOpen(tab: LogTab): void;
}) {
  const { t, fmt } = useI18n();
  const c = useLog();
  const ledger = useSeqFetch<LedgerEntry[]>(
    async () =>
      ledgerFrom(
        await c.ops.call("ops.logistics.ledger", { after: 0, limit: 500 }),
      ),
    [],
  );
  const recent = newestFirst(ledger, 12);
  return (
    <div data-testid="log-overview">
      <div className="cv-log-tiles">
        {FIGURES.map((f) => {
          const n = figs[f] ?? 0;
          const tone =
            n === 0
              ? ""
              : f === "discrepancies"
                ? "cv-log-danger"
                : WARN.has(f)
                  ? "cv-log-warning"
                  : "";
          return (
            <button
              key={f}
              type="button"
              className={`cv-log-tile ${tone}`}
              data-testid={`log-figure-${f}`}
              onClick={() => onOpen(FIGURE_TAB[f])}
            >
              <span className="cv-log-tile-figure">{fmt.number(n)}</span>
              <span className="cv-log-tile-label">
                {t(`log.overview.${f}`)}
              </span>
            </button>
          );
        })}
      </div>
      <h3>{t("log.overview.activity")}</h3>
      {recent.length === 0 ? (
        <Muted>{t("log.overview.noActivity")}</Muted>
      ) : (
        <ul className="cv-log-list" data-testid="log-activity">
          {recent.map((e) => (
            <li key={e.seq}>
              <strong>{t(`log.ledger.action.${e.action}`)}</strong> ·{" "}
              {c.itemName(e.itemId)} · {fmt.number(e.quantityBefore)} →{" "}
              {fmt.number(e.quantityAfter)}
              {e.reason && ` — ${e.reason}`} · {c.nameOf(e.actorId)} ·{" "}
              <span className="cv-muted">{fmt.relative(e.at, c.now)}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

const LOCATION_KINDS = [
  "org_storage",
  "member_inventory",
  "ship",
  "station",
  "city",
  "planet",
  "warehouse",
  "fob",
  "staging",
  "cache",
  "in_transit",
  "unknown",
] as const;

function LocationsTab() {
  const { t } = useI18n();
  const c = useLog();
  const manager = mayManage(c.roles);
  const [name, setName] = useState("");
  const [kind, setKind] = useState("org_storage");
  const [parentId, setParentId] = useState("");
  const off = c.runner.busy || !c.online;
  return (
    <div data-testid="log-locations">
      {c.l.locations.length === 0 && <Muted>{t("log.locations.empty")}</Muted>}
      <ul className="cv-log-cards">
        {c.l.locations.map((x) => (
          <li key={x.id} className="cv-log-card" data-testid="log-location">
            <div className="cv-log-card-head">
              <strong>{x.name}</strong>
              <span className="cv-chip">
                {t(`log.locations.kind.${x.kind}`)}
              </span>
              <span className="cv-muted">
                {c.l.positions.filter((p) => p.locationId === x.id).length}
              </span>
              {manager && (
                <Button
                  disabled={off}
                  onClick={() =>
                    c.runner.run(() =>
                      c.ops.write("ops.logistics.location.upsert", {
                        id: x.id,
                        name: x.name,
                        kind: x.kind,
                        parentId: x.parentId,
                        archived: true,
                      }),
                    )
                  }
                >
                  {t("log.locations.archive")}
                </Button>
              )}
            </div>
          </li>
        ))}
      </ul>
      {manager && (
        <form
          className="cv-log-form"
          data-testid="log-location-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (!name.trim()) return;
            c.runner.run(
              () =>
                c.ops.write("ops.logistics.location.upsert", {
                  name: name.trim(),
                  kind,
                  parentId,
                }),
              () => setName(""),
            );
          }}
        >
          <h3>{t("log.locations.new")}</h3>
          <TextInput
            label={t("log.locations.name")}
            value={name}
            onChange={setName}
            maxLength={120}
            required
            testId="log-location-name"
          />
          <Choice
            label={t("log.locations.kind")}
            value={kind}
            onChange={setKind}
            options={LOCATION_KINDS.map(
              (k) => [k, t(`log.locations.kind.${k}`)] as const,
            )}
          />
          <Choice
            label={t("log.locations.parent")}
            value={parentId}
            onChange={setParentId}
            options={[
              ["", t("log.locations.noParent")],
              ...c.l.locations.map((x) => [x.id, x.name] as const),
            ]}
          />
          <FormActions
            submit={t("common.create")}
            testId="log-location-save"
            ready={name.trim() !== ""}
          />
        </form>
      )}
    </div>
  );
}

function HistoryTab() {
  const { t, fmt } = useI18n();
  const c = useLog();
  const history = useSeqFetch<{
    requests: LogRequest[];
    transfers: Transfer[];
  }>(
    async () =>
      historyFrom(await c.ops.call("ops.logistics.history", { limit: 50 })),
    { requests: [], transfers: [] },
  );
  const ledger = useSeqFetch<LedgerEntry[]>(
    async () =>
      ledgerFrom(
        await c.ops.call("ops.logistics.ledger", { after: 0, limit: 200 }),
      ),
    [],
  );
  const when = (at: string) => (at ? fmt.relative(at, c.now) : "");
  return (
    <div data-testid="log-history">
      <h3>{t("log.history.requests")}</h3>
      {history.requests.length === 0 ? (
        <Muted>{t("log.history.empty")}</Muted>
      ) : (
        <ul className="cv-log-list">
          {history.requests.map((r) => (
            <li key={r.id}>
              {t(`log.status.${r.status}`)} · {fmt.number(num(r.quantity))} ×{" "}
              {r.itemId ? c.itemName(r.itemId) : r.category} ·{" "}
              {c.nameOf(r.requesterId)} ·{" "}
              <span className="cv-muted">{when(r.updatedAt)}</span>
            </li>
          ))}
        </ul>
      )}
      <h3>{t("log.history.transfers")}</h3>
      {history.transfers.length === 0 ? (
        <Muted>{t("log.history.empty")}</Muted>
      ) : (
        <ul className="cv-log-list" data-testid="log-history-transfers">
          {history.transfers.map((x) => (
            <li key={x.id}>
              {t(`log.transfer.status.${x.status}`)} ·{" "}
              {c.locationName(x.sourceLocationId)} →{" "}
              {c.locationName(x.destinationLocationId)} · {linesOf(x).length} ·{" "}
              <span className="cv-muted">{when(x.updatedAt)}</span>
            </li>
          ))}
        </ul>
      )}
      <h3>{t("log.history.ledger")}</h3>
      {ledger.length === 0 ? (
        <Muted>{t("log.history.empty")}</Muted>
      ) : (
        <ul className="cv-log-list">
          {newestFirst(ledger).map((e) => (
            <li key={e.seq}>
              {t("log.ledger.line", {
                action: t(`log.ledger.action.${e.action}`),
                item: c.itemName(e.itemId),
                before: fmt.number(e.quantityBefore),
                after: fmt.number(e.quantityAfter),
              })}{" "}
              · {c.nameOf(e.actorId)} ·{" "}
              <span className="cv-muted">{when(e.at)}</span>
              {e.reason && ` · ${e.reason}`}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
