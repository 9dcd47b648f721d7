import { useCallback, useEffect, useRef, useState } from "react";
import {
  type Provider,
  defaultPatch,
  hasPromoted,
} from "../../base/catalog/model";
import { text } from "../../base/records";
import { RunPoller, anyRunning } from "../../base/catalog/poller";
import { isList, isObject } from "../../base/server/domain";
import { errorText } from "../../base/server/errors";
import { useI18n, useServices } from "../context";
import { Button, ErrorText, Muted } from "../kit/basics";
import { type CatalogSource, useCatalog } from "./useCatalog";

type Obj = Record<string, unknown>;
const objects = (v: unknown): Obj[] => (isList(v) ? v.filter(isObject) : []);
const num = (v: unknown) => (typeof v === "number" ? v : 0);

const COLOURS: Record<string, string> = {
  enabled: "var(--cv-success)",
  disabled: "var(--cv-muted-2)",
  gated: "var(--cv-warning)",
  error: "var(--cv-danger)",
  promoted: "var(--cv-success)",
  candidate: "var(--cv-cyan)",
  superseded: "var(--cv-muted-2)",
  rolled_back: "var(--cv-warning)",
  rejected: "var(--cv-danger)",
  running: "var(--cv-cyan)",
  succeeded: "var(--cv-success)",
  failed: "var(--cv-danger)",
  cancelled: "var(--cv-warning)",
  covered: "var(--cv-success)",
  partial: "var(--cv-warning)",
  unknown: "var(--cv-warning)",
  not_provided: "var(--cv-muted-2)",
};

function StateChip({ state, label }: { state: string; label: string }) {
  const colour = COLOURS[state];
  return (
    <span
      className="cv-chip"
      data-state={state}
      style={colour ? { color: colour, borderColor: colour } : undefined}
    >
      {label}
    </span>
  );
}

interface AdminData {
  snapshots: Obj[];
  conflicts: Obj[];
  runs: Obj[];
  httpEnabled: boolean;
  auto: { enabled: boolean; everyHours: number } | null;
  coverage: Obj | null;
  uexSecret: { configured: boolean; hint: string } | null;
  uexPermission: Obj | null;
}

const EMPTY: AdminData = {
  snapshots: [],
  conflicts: [],
  runs: [],
  httpEnabled: false,
  auto: null,
  coverage: null,
  uexSecret: null,
  uexPermission: null,
};

/** Providers, sync runs, import, snapshots, coverage and conflicts, for server managers. */
export function CatalogAdmin({
  source,
  nameOf,
}: {
  source: CatalogSource;
  /** A member's name; records carry account ids, which are no names. */
  nameOf(id: string): string;
}) {
  const { t, fmt } = useI18n();
  const { env } = useServices();
  const { api, version, loaded } = useCatalog(source);
  const [data, setData] = useState<AdminData>(EMPTY);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [syncPatch, setSyncPatch] = useState("");
  const [logs, setLogs] = useState<Record<string, string>>({});
  const [bundle, setBundle] = useState("");
  const [validation, setValidation] = useState<Obj | null>(null);
  const [report, setReport] = useState<Obj | null>(null);
  const [confirmRollback, setConfirmRollback] = useState<string | null>(null);
  const [exported, setExported] = useState<string | null>(null);
  const patches = api.patches;
  const patch =
    source.client.selectedPatch || defaultPatch(patches)?.code || "";
  const promoted = hasPromoted(patches);
  const mounted = useRef(true);

  const readRuns = useCallback(async () => {
    const a = await api.syncRuns();
    const o = isObject(a) ? a : {};
    return { runs: objects(o.runs), httpEnabled: o.httpEnabled === true };
  }, [api]);

  const poller = useRef<RunPoller | null>(null);
  const readAll = useCallback(async () => {
    const [snapshots, conflicts, runs] = await Promise.all([
      api.snapshots(patch),
      api.conflicts(patch),
      readRuns(),
    ]);
    const optional = <T,>(p: Promise<T>) => p.catch(() => null);
    const [auto, coverage, secret, permission] = await Promise.all([
      optional(api.autoRefresh("scwiki")),
      promoted ? optional(api.coverage()) : Promise.resolve(null),
      optional(api.providerSecret("uex")),
      optional(api.providerPermission("uex")),
    ]);
    if (!mounted.current) return;
    setData({
      snapshots,
      conflicts,
      ...runs,
      auto: isObject(auto)
        ? { enabled: auto.enabled === true, everyHours: num(auto.everyHours) }
        : null,
      coverage: isObject(coverage) ? coverage : null,
      uexSecret: isObject(secret)
        ? { configured: secret.configured === true, hint: text(secret.hint) }
        : null,
      uexPermission:
        isObject(permission) && isObject(permission.permission)
          ? permission.permission
          : null,
    });
    poller.current?.update(runs.runs);
  }, [api, patch, promoted, readRuns]);

  useEffect(() => {
    mounted.current = true;
    const p = new RunPoller(env.clock, () => {
      readRuns().then(
        (r) => {
          if (!mounted.current) return;
          setData((d) => ({ ...d, ...r }));
          p.update(r.runs);
        },
        (e: unknown) => mounted.current && setError(errorText(e)),
      );
    });
    poller.current = p;
    return () => {
      mounted.current = false;
      p.stop();
    };
  }, [env.clock, readRuns]);

  useEffect(() => {
    if (!source.online) return;
    readAll().catch((e: unknown) => mounted.current && setError(errorText(e)));
  }, [readAll, version, loaded, source.online]);

  const act = async (work: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (e) {
      if (mounted.current) setError(errorText(e));
    }
    try {
      await readAll();
    } catch (e) {
      if (mounted.current) setError(errorText(e));
    }
    if (mounted.current) setBusy(false);
  };

  const running = anyRunning(data.runs);
  const providers = api.providers;

  return (
    <div className="cv-catalog-admin" data-testid="catalog-admin">
      <h3>{t("catalog.admin.title")}</h3>
      <ErrorText testId="catalog-admin-error">{error}</ErrorText>

      <section className="gu-glass cv-catalog-panel">
        <h4>{t("catalog.providers")}</h4>
        <ul className="cv-catalog-list">
          {providers.map((p) => (
            <ProviderRow
              key={p.id}
              provider={p}
              data={data}
              busy={busy}
              running={running}
              syncPatch={syncPatch}
              setSyncPatch={setSyncPatch}
              act={act}
              api={api}
              nameOf={nameOf}
            />
          ))}
        </ul>
        <Muted>
          {t(
            data.httpEnabled
              ? "catalog.provider.syncNote"
              : "catalog.sync.noHttp",
          )}
        </Muted>
        {data.httpEnabled && data.auto && (
          <p className="cv-catalog-row">
            <span>
              {data.auto.enabled
                ? t("catalog.auto.on", { hours: data.auto.everyHours })
                : t("catalog.auto.off")}
            </span>
            <Button
              disabled={busy}
              onClick={() =>
                void act(() =>
                  api.setAutoRefresh(
                    "scwiki",
                    !data.auto!.enabled,
                    data.auto!.everyHours || 168,
                  ),
                )
              }
            >
              {t(
                data.auto.enabled
                  ? "catalog.auto.disable"
                  : "catalog.auto.enable",
              )}
            </Button>
            <span className="cv-muted">{t("catalog.auto.note")}</span>
          </p>
        )}
      </section>

      <section className="gu-glass cv-catalog-panel" data-testid="catalog-runs">
        <h4>{t("catalog.sync.runs")}</h4>
        {data.runs.length === 0 ? (
          <Muted>{t("catalog.sync.runs.none")}</Muted>
        ) : (
          <ul className="cv-catalog-list">
            {data.runs.map((run) => {
              const id = text(run.id);
              const state = text(run.state);
              return (
                <li
                  key={id}
                  className="cv-catalog-row"
                  data-testid="catalog-run"
                >
                  <StateChip
                    state={state}
                    label={t(`catalog.sync.state.${state}`)}
                  />
                  {run.dryRun === true && (
                    <span className="cv-chip">{t("catalog.sync.dryRun")}</span>
                  )}
                  <span>{text(run.providerId)}</span>
                  <span>{text(run.patch) || "—"}</span>
                  <span className="cv-muted">
                    {t("catalog.sync.summary", {
                      requests: num(run.requests),
                      records: num(run.records),
                    })}
                  </span>
                  <span className="cv-muted">
                    {text(run.startedAt)} · {text(run.startedBy)}
                  </span>
                  {text(run.error) && (
                    <span className="cv-error">{text(run.error)}</span>
                  )}
                  {state === "running" && (
                    <Button
                      disabled={busy}
                      onClick={() => void act(() => api.syncCancel(id))}
                    >
                      {t("catalog.sync.cancel")}
                    </Button>
                  )}
                  {text(run.snapshotId) && (
                    <span className="cv-chip">
                      {t("catalog.sync.candidate", {
                        id: text(run.snapshotId),
                      })}
                    </span>
                  )}
                  <Button
                    variant="ghost"
                    disabled={busy}
                    onClick={() =>
                      void act(async () => {
                        const a = await api.syncRunLog(id);
                        const lines =
                          isObject(a) && isList(a.log) ? a.log.map(String) : [];
                        setLogs((l) => ({ ...l, [id]: lines.join("\n") }));
                      })
                    }
                  >
                    {t("catalog.sync.log")}
                  </Button>
                  {logs[id] !== undefined && (
                    <pre className="cv-catalog-log">
                      {logs[id] || t("catalog.sync.log.empty")}
                    </pre>
                  )}
                  {isList(run.warnings) &&
                    run.warnings.map((w, i) => (
                      <span key={i} className="cv-text-warning">
                        {t(String(w))}
                      </span>
                    ))}
                </li>
              );
            })}
          </ul>
        )}
      </section>

      <section className="gu-glass cv-catalog-panel">
        <h4>{t("catalog.import.title")}</h4>
        <textarea
          className="gu-input cv-catalog-bundle"
          value={bundle}
          rows={5}
          placeholder={t("catalog.import.placeholder")}
          aria-label={t("catalog.import.title")}
          onChange={(e) => {
            setBundle(e.target.value);
            setValidation(null);
            setReport(null);
          }}
        />
        <div className="cv-catalog-row">
          <Button
            disabled={busy || !bundle.trim()}
            onClick={() =>
              void act(async () => {
                const v = await api.validate(bundle);
                setValidation(isObject(v) ? v : null);
              })
            }
          >
            {t("catalog.import.validate")}
          </Button>
          {[false, true].map((promote) => (
            <Button
              key={String(promote)}
              variant={promote ? "primary" : "secondary"}
              disabled={busy || !validation}
              onClick={() =>
                void act(async () => {
                  const r = await api.import(bundle, promote);
                  setReport(isObject(r) ? r : null);
                })
              }
            >
              {t(
                promote ? "catalog.import.promote" : "catalog.import.candidate",
              )}
            </Button>
          ))}
        </div>
        {validation && (
          <p className="cv-text-success">
            {t("catalog.import.valid", {
              patch: text(validation.patch),
              provider: text(validation.providerId),
              n: num(validation.entities),
            })}{" "}
            {Object.entries(
              isObject(validation.perKind) ? validation.perKind : {},
            )
              .map(([k, n]) => `${t(`catalog.kind.${k}`)} ${String(n)}`)
              .join(" · ")}{" "}
            {text(validation.attribution)}
          </p>
        )}
        {report && (
          <p>
            {t("catalog.import.report", {
              created: num(report.created),
              updated: num(report.updated),
              unchanged: num(report.unchanged),
              rejected: num(report.rejected),
              conflicts: num(report.conflictsOpened),
            })}{" "}
            {isObject(report.snapshot) && (
              <StateChip
                state={text(report.snapshot.state)}
                label={t(
                  `catalog.snapshot.state.${text(report.snapshot.state)}`,
                )}
              />
            )}
            {isList(report.warnings) &&
              report.warnings.map((w, i) => (
                <span key={i} className="cv-text-warning">
                  {" "}
                  {t(String(w))}
                </span>
              ))}
          </p>
        )}
      </section>

      <section
        className="gu-glass cv-catalog-panel"
        data-testid="catalog-snapshots"
      >
        <h4>{t("catalog.snapshots")}</h4>
        {data.snapshots.length === 0 ? (
          <Muted>{t("catalog.snapshots.none")}</Muted>
        ) : (
          <ul className="cv-catalog-list">
            {data.snapshots.map((s) => {
              const id = text(s.id);
              const state = text(s.state);
              return (
                <li
                  key={id}
                  className="cv-catalog-row"
                  data-testid="catalog-snapshot"
                >
                  <StateChip
                    state={state}
                    label={t(`catalog.snapshot.state.${state}`)}
                  />
                  <span>{text(s.patch)}</span>
                  <span className="cv-muted">
                    {t("catalog.snapshot.summary", {
                      entities: num(s.entityCount),
                      changed: num(s.changedCount),
                      conflicts: num(s.conflictCount),
                      provider: text(s.providerId),
                    })}
                  </span>
                  <span className="cv-muted">
                    {[
                      text(s.createdAt) && fmt.dateTime(text(s.createdAt)),
                      text(s.createdBy) && nameOf(text(s.createdBy)),
                    ]
                      .filter(Boolean)
                      .join(" · ")}
                  </span>
                  {state === "candidate" && (
                    <>
                      <Button
                        variant="primary"
                        disabled={busy}
                        onClick={() => void act(() => api.promote(id))}
                      >
                        {t("catalog.snapshot.promote")}
                      </Button>
                      <Button
                        disabled={busy}
                        onClick={() => void act(() => api.reject(id))}
                      >
                        {t("catalog.snapshot.reject")}
                      </Button>
                    </>
                  )}
                  {state === "promoted" &&
                    (confirmRollback === id ? (
                      <>
                        <Button
                          variant="danger"
                          disabled={busy}
                          onClick={() =>
                            void act(async () => {
                              setConfirmRollback(null);
                              await api.rollback(text(s.patch));
                            })
                          }
                        >
                          {t("catalog.snapshot.rollback.confirm")}
                        </Button>
                        <Button
                          variant="ghost"
                          onClick={() => setConfirmRollback(null)}
                        >
                          {t("common.cancel")}
                        </Button>
                      </>
                    ) : (
                      <>
                        <Button
                          disabled={busy}
                          onClick={() => setConfirmRollback(id)}
                        >
                          {t("catalog.snapshot.rollback")}
                        </Button>
                        <Button
                          disabled={busy}
                          onClick={() =>
                            void act(async () =>
                              setExported(
                                JSON.stringify(await api.export(text(s.patch))),
                              ),
                            )
                          }
                        >
                          {t("catalog.export")}
                        </Button>
                      </>
                    ))}
                </li>
              );
            })}
          </ul>
        )}
        {exported !== null && (
          <>
            <textarea
              className="gu-input cv-catalog-bundle"
              readOnly
              rows={5}
              value={exported}
            />
            <Muted>
              {t("catalog.export.hint", { bytes: exported.length })}
            </Muted>
          </>
        )}
      </section>

      {data.coverage && <Coverage coverage={data.coverage} />}

      <section
        className="gu-glass cv-catalog-panel"
        data-testid="catalog-conflicts"
      >
        <h4>{t("catalog.conflicts", { n: data.conflicts.length })}</h4>
        {data.conflicts.length === 0 ? (
          <Muted>{t("catalog.conflicts.none")}</Muted>
        ) : (
          <ul className="cv-catalog-list">
            {data.conflicts.map((c) => {
              const id = text(c.id);
              const current = text(c.currentProviderId);
              return (
                <li key={id} className="cv-catalog-row">
                  <strong>{text(c.entityName)}</strong>
                  <span>{text(c.field)}</span>
                  {objects(c.values).map((v) => {
                    const provider = text(v.providerId);
                    return (
                      <Button
                        key={provider}
                        variant={provider === current ? "primary" : "secondary"}
                        title={
                          provider === current
                            ? t("catalog.conflict.choose", { provider })
                            : undefined
                        }
                        disabled={busy}
                        onClick={() =>
                          void act(() => api.resolveConflict(id, provider))
                        }
                      >
                        {provider}: {JSON.stringify(v.value)}
                      </Button>
                    );
                  })}
                  <Button
                    variant="ghost"
                    disabled={busy}
                    onClick={() =>
                      void act(() => api.resolveConflict(id, "keep"))
                    }
                  >
                    {t("catalog.conflict.keep")}
                  </Button>
                </li>
              );
            })}
          </ul>
        )}
      </section>
    </div>
  );
}

function ProviderRow({
  provider: p,
  data,
  busy,
  running,
  syncPatch,
  setSyncPatch,
  act,
  api,
  nameOf,
}: {
  nameOf(id: string): string;
  provider: Provider;
  data: AdminData;
  busy: boolean;
  running: boolean;
  syncPatch: string;
  setSyncPatch(v: string): void;
  act(work: () => Promise<unknown>): Promise<void>;
  api: ReturnType<typeof useCatalog>["api"];
}) {
  const { t, fmt } = useI18n();
  const network =
    (p.id === "scwiki" || p.id === "uex") &&
    (p.state === "enabled" || p.state === "error");
  const syncTitle = !data.httpEnabled ? t("catalog.sync.noHttp") : undefined;
  const permission = data.uexPermission;
  return (
    <li
      className="cv-catalog-provider"
      data-testid={`catalog-provider-${p.id}`}
    >
      <div className="cv-catalog-row">
        <StateChip
          state={p.state}
          label={t(`catalog.provider.state.${p.state}`)}
        />
        <strong>{p.label || p.id}</strong>
        {p.attribution && <span className="cv-muted">{p.attribution}</span>}
        {p.recordCount > 0 && (
          <span className="cv-muted">
            {t("catalog.provider.records", { n: p.recordCount })}
          </span>
        )}
        {p.id !== "manual" && p.state !== "gated" && (
          <Button
            disabled={busy}
            onClick={() =>
              void act(() =>
                api.setProviderState(
                  p.id,
                  p.state === "enabled" ? "disabled" : "enabled",
                ),
              )
            }
          >
            {t(
              p.state === "enabled"
                ? "catalog.provider.disable"
                : "catalog.provider.enable",
            )}
          </Button>
        )}
      </div>
      {p.termsNote && <p className="cv-text-warning">{t(p.termsNote)}</p>}
      {p.lastError && <p className="cv-error">{p.lastError}</p>}
      {p.id === "uex" && (
        <div className="cv-catalog-row">
          {/* Only whether a key is set, and its hint: the page never sees the key itself. */}
          {data.uexSecret?.configured ? (
            <span
              className="cv-chip"
              title={t("catalog.uex.secret.hint", {
                hint: data.uexSecret.hint,
              })}
            >
              {t("catalog.uex.secret.configured")}
            </span>
          ) : (
            <span className="cv-chip cv-chip-amber">
              {t("catalog.uex.secret.missing")}
            </span>
          )}
          {permission ? (
            <span
              className="cv-chip"
              title={[
                text(permission.reference),
                text(permission.recordedBy) &&
                  nameOf(text(permission.recordedBy)),
                text(permission.recordedAt) &&
                  fmt.dateTime(text(permission.recordedAt)),
              ]
                .filter(Boolean)
                .join(" · ")}
            >
              {t("catalog.uex.permission.recorded")}
            </span>
          ) : (
            <span className="cv-chip cv-chip-amber">
              {t("catalog.uex.permission.missing")}
            </span>
          )}
          <span className="cv-muted">{t("catalog.uex.howTo")}</span>
        </div>
      )}
      {network && (
        <div className="cv-catalog-row">
          <input
            className="gu-input cv-catalog-sync-patch"
            value={syncPatch}
            placeholder={t("catalog.sync.patch.placeholder")}
            aria-label={t("catalog.sync.patch.placeholder")}
            onChange={(e) => setSyncPatch(e.target.value)}
          />
          {[true, false].map((dryRun) => (
            <Button
              key={String(dryRun)}
              disabled={busy || running || !data.httpEnabled}
              title={
                syncTitle ??
                t(
                  dryRun
                    ? "catalog.sync.dryRun.title"
                    : "catalog.sync.now.title",
                )
              }
              testId={
                dryRun ? `catalog-dry-run-${p.id}` : `catalog-sync-${p.id}`
              }
              onClick={() =>
                void act(() => api.sync(p.id, syncPatch.trim(), dryRun))
              }
            >
              {t(dryRun ? "catalog.sync.dryRun" : "catalog.sync.now")}
            </Button>
          ))}
        </div>
      )}
    </li>
  );
}

function Coverage({ coverage }: { coverage: Obj }) {
  const { t } = useI18n();
  const totals = isObject(coverage.totals) ? coverage.totals : {};
  const rows = objects(coverage.rows).filter((r) => r.state !== "not_provided");
  return (
    <section
      className="gu-glass cv-catalog-panel"
      data-testid="catalog-coverage"
    >
      <h4>{t("catalog.coverage", { patch: text(coverage.patch) })}</h4>
      <ul className="cv-catalog-list">
        {Object.entries(totals).map(([kind, total]) => (
          <li key={kind} className="cv-catalog-row">
            <strong>{t(`catalog.kind.${kind}`)}</strong>
            <span className="cv-number">{String(total)}</span>
            {rows
              .filter((r) => r.kind === kind)
              .map((r, i) => {
                const state = text(r.state);
                const note = text(r.note);
                return (
                  <span
                    key={i}
                    className="cv-chip"
                    title={note ? t(note) : undefined}
                    style={{
                      color: COLOURS[state],
                      borderColor: COLOURS[state],
                    }}
                  >
                    {text(r.providerId)} {t(`catalog.coverage.${state}`)}
                    {typeof r.count === "number" && r.count > 0
                      ? ` ${r.count}`
                      : ""}
                  </span>
                );
              })}
          </li>
        ))}
      </ul>
    </section>
  );
}
