/**
 * The board's Radar tab: the user's own sharing (with what it means), the
 * members who share around them on a scope or as a list, the filters, and
 * the ways to produce a position without the game: by hand, a labelled
 * replay or a labelled simulation.
 */
import { useCallback, useEffect, useRef, useState } from "react";
import { useI18n } from "../../context";
import type { RadarLink } from "../../../base/tactical/radar/link";
import {
  BandMemory,
  type ElevationBand,
  type PositionRow,
  RANGES,
  type RadarContact,
  type RowState,
  contacts as contactsOf,
  distanceText,
  frameLabel,
  readRow,
  rowState,
  scopeSize,
  isCompact,
  sourceTag,
} from "../../../base/tactical/radar/geometry";
import { SAMPLE_NAME, patrolSample } from "../../../base/tactical/radar/sample";
import {
  ReplayAdapter,
  SimulatedAdapter,
  isReplaySample,
} from "../../../base/telemetry/adapters";
import { FRAMES } from "../../../base/telemetry/types";
import { RadarScope, type ScopeContact } from "./RadarScope";
import { FollowPanel } from "./FollowPanel";
import { crewAssignment } from "../../../base/tactical/radar/crew";
import { boardOperationOf } from "../../../base/tactical/radar/follow";
import type { TacticalUnit } from "../../../base/tactical/model";
import { memberName } from "../../../base/tactical/radar/labels";
import { Select } from "../../kit/Select";
import { useExternal } from "../../kit/store";
import { failureText } from "../../../base/errorText";

const CLOSED = new Set(["completed", "archived", "cancelled", "aborted"]);
const SIM_ID = "simulated";

function useLink(link: RadarLink) {
  const [, bump] = useState(0);
  useEffect(() => link.subscribe(() => bump((n) => n + 1)), [link]);
  const reporter = useExternal(
    (l) => link.reporter.subscribe(l),
    () => link.reporter.snapshot().operationId,
  );
  return reporter;
}

export function RadarTab({
  link,
  boardId,
  units,
}: {
  link: RadarLink;
  boardId: string;
  units: readonly TacticalUnit[];
}) {
  const { t } = useI18n();
  useLink(link);
  const state = link.reporter.snapshot();
  const open = link.operations().filter((o) => o.mine && !CLOSED.has(o.status));
  const boardOp = boardOperationOf(link.operations(), boardId);
  const linked = boardOp.id;
  const [picked, setPicked] = useState<string>("");
  const operationId = linked ?? (picked || null);
  const [now, setNow] = useState(() => link.now());
  const [error, setError] = useState<string | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [hideStale, setHideStale] = useState(false);
  const [unitFilter, setUnitFilter] = useState("");
  const bands = useRef(new BandMemory());
  const [box, setBox] = useState({ w: 280, h: 280 });
  const sizer = useRef<HTMLDivElement>(null);

  // Choosing the operation binds the reporter and lists its positions.
  useEffect(() => {
    if (!operationId) return;
    link.use(operationId);
    setError(null);
    link.list(operationId).catch((e: unknown) => {
      const text = failureText(e);
      if (!text.includes("superseded")) setError(text);
    });
  }, [link, operationId]);

  useEffect(() => {
    const id = setInterval(() => setNow(link.now()), 1000);
    return () => clearInterval(id);
  }, [link]);

  useEffect(() => {
    const el = sizer.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const watch = new ResizeObserver(([entry]) => {
      if (entry)
        setBox({ w: entry.contentRect.width, h: entry.contentRect.width });
    });
    watch.observe(el);
    return () => watch.disconnect();
  }, []);

  if (!operationId)
    return (
      <div className="cv-radar-tab" data-testid="radar-tab">
        <p className="cv-muted">{t("radar.noOperation")}</p>
        {open.length > 0 && (
          <span className="cv-radar-field">
            {t("radar.pickOperation")}{" "}
            <Select
              value={picked}
              onChange={setPicked}
              aria-label={t("radar.pickOperation")}
            >
              <option value="">—</option>
              {open.map((o) => (
                <option key={o.id} value={o.id}>
                  {o.name}
                </option>
              ))}
            </Select>
          </span>
        )}
        <button type="button" onClick={() => link.openOperations()}>
          {t("radar.openOperations")}
        </button>
      </div>
    );

  const view = link.view(operationId);
  const selfId = link.selfId();
  const rows = view.rows.flatMap((r) => {
    const row = readRow(r);
    return row ? [row] : [];
  });
  const own = rows.find((r) => r.accountId === selfId) ?? null;
  const bound = state.operationId === operationId;
  const sharing = bound ? state.enabled : Boolean(view.status?.enabled);
  const paused = bound ? state.paused : Boolean(view.status?.paused);
  const scope = bound ? state.scope : (view.status?.scope ?? "operation");
  const hide: RowState[] = hideStale ? ["stale", "disconnected"] : [];
  const list = contactsOf(
    own?.observation ?? null,
    rows.filter((r) => r.accountId !== selfId),
    {
      rangeM: state.rangeM,
      nowMs: now,
      serverOffsetMs: view.offsetMs,
      unitId: unitFilter || undefined,
      hide,
    },
  );
  const bandOf = bands.current.update(
    `${selfId}|${own?.observation.frameId ?? ""}`,
    list,
  );
  const ownHeading = own?.observation.headingDeg ?? null;
  const headingUp = state.headingUp && ownHeading !== null;
  const opName =
    link.operations().find((o) => o.id === operationId)?.name ?? "";
  const status = !sharing
    ? "radar.status.off"
    : !link.online()
      ? "radar.status.reconnecting"
      : paused
        ? "radar.status.paused"
        : "radar.status.active";

  const run = (call: () => Promise<unknown>) => {
    setError(null);
    call().catch((e: unknown) => setError(failureText(e)));
  };
  const share = (s: { enabled: boolean; paused?: boolean; scope?: string }) =>
    run(() => link.reporter.setShare(s));

  const labelOf = (r: PositionRow) =>
    r.callsign.trim() || memberName(r.accountId, link.nameOf(r.accountId));
  const elevation = (c: RadarContact, b: ElevationBand) => {
    if (b === "unknown" || c.relation.kind !== "same_frame")
      return t("radar.elevation.unknown");
    if (b === "level") return t("radar.elevation.level");
    return t(`radar.elevation.${b}`, {
      distance: distanceText(Math.abs(c.relation.verticalM)),
    });
  };
  const same = list.filter((c) => c.relation.kind === "same_frame");
  const other = list.filter((c) => c.relation.kind !== "same_frame");
  const frameNote =
    other.length > 0 ? (
      <p className="cv-muted" data-testid="radar-frame-note">
        {t(own ? "radar.differentFrame" : "radar.noOwnPosition")}
      </p>
    ) : null;
  const size = scopeSize(box.w, box.h);
  const seats = link.crew(operationId);
  const lines = new Map<string, string>();
  const scopeContacts: ScopeContact[] = same.map((c) => {
    const b = bandOf.get(c.position.accountId) ?? "unknown";
    const name = labelOf(c.position);
    const distance =
      c.relation.kind === "same_frame"
        ? distanceText(c.relation.distanceM)
        : t("radar.frame.other");
    const crew = crewAssignment(seats, c.position.accountId);
    const said = crew ? [crew.long] : [];
    lines.set(
      c.position.accountId,
      [name, distance, elevation(c, b), ...said].join(" · "),
    );
    return {
      id: c.position.accountId,
      name,
      relation: c.relation,
      state: c.state,
      source: c.position.observation.source,
      headingDeg: c.headingDeg,
      band: b,
      assignment: crew?.short ?? "",
      description: [
        name,
        t("radar.contact.person"),
        ...said,
        distance,
        elevation(c, b),
      ].join(", "),
    };
  });
  const chosen = scopeContacts.find((c) => c.id === selected) ?? null;

  return (
    <div className="cv-radar-tab" data-testid="radar-tab">
      <header>
        <h3 title={t("radar.contacts")}>{opName}</h3>
        <span
          className="cv-radar-badge"
          data-testid="radar-status"
          title={t("radar.status.title")}
        >
          {t(status)}
        </span>
        {sharing ? (
          <button type="button" onClick={() => share({ enabled: false })}>
            {t("radar.share.stop")}
          </button>
        ) : (
          <button
            type="button"
            data-testid="radar-share-start"
            onClick={() => {
              link.use(operationId);
              share({ enabled: true, scope });
            }}
          >
            {t("radar.share.start")}
          </button>
        )}
        {state.lastError && bound && (
          <span className="cv-radar-error">{state.lastError}</span>
        )}
      </header>
      {(error ?? view.error) && (
        <p className="cv-radar-error" role="alert" data-testid="radar-error">
          {error ?? view.error}
        </p>
      )}
      <div className="cv-radar-bar">
        <div role="group" aria-label={t("radar.view")}>
          {(["scope", "list"] as const).map((v) => (
            <button
              key={v}
              type="button"
              data-testid={`radar-view-${v}`}
              aria-pressed={state.contactView === v}
              onClick={() => link.reporter.setRadarPrefs({ contactView: v })}
            >
              {t(`radar.view.${v}`)}
            </button>
          ))}
        </div>
        <span className="cv-radar-field">
          {t("radar.range")}{" "}
          <Select
            value={String(state.rangeM)}
            aria-label={t("radar.range")}
            onChange={(v) => link.reporter.setRadarPrefs({ rangeM: Number(v) })}
          >
            {RANGES.map((r) => (
              <option key={r} value={r}>
                {distanceText(r)}
              </option>
            ))}
          </Select>
        </span>
        <span data-testid="radar-count">
          {t("radar.contacts.count", { n: list.length })}
        </span>
      </div>
      <div ref={sizer}>
        {state.contactView === "scope" ? (
          <>
            <RadarScope
              contacts={scopeContacts}
              rangeM={state.rangeM}
              headingUpDeg={headingUp ? ownHeading : null}
              own={
                own
                  ? {
                      state: rowState(own, now, view.offsetMs),
                      source: own.observation.source,
                      headingDeg: ownHeading,
                    }
                  : null
              }
              selectedId={selected}
              onSelect={setSelected}
              size={size}
              label={t("radar.scope.label", {
                range: distanceText(state.rangeM),
                n: same.length,
                orientation: t(
                  headingUp ? "radar.headingUpShort" : "radar.northUp",
                ),
              })}
            />
            <p className="cv-muted">
              {chosen
                ? lines.get(chosen.id)
                : t(
                    isCompact(size)
                      ? "radar.scope.compact"
                      : "radar.scope.pick",
                  )}
            </p>
            {frameNote}
            <p className="cv-muted">{t("radar.contact.shipLimitation")}</p>
            <p className="cv-muted">{t("radar.elevation.help")}</p>
          </>
        ) : list.length === 0 ? (
          <p className="cv-muted">{t("radar.noContacts")}</p>
        ) : (
          <>
            <ContactRows
              items={same}
              bands={bandOf}
              selected={selected}
              onSelect={setSelected}
              labelOf={labelOf}
              nameOf={link.nameOf}
            />
            {frameNote}
            <ContactRows
              items={other}
              bands={bandOf}
              selected={selected}
              onSelect={setSelected}
              labelOf={labelOf}
              nameOf={link.nameOf}
            />
          </>
        )}
      </div>
      <details open={!sharing}>
        <summary>{t("radar.sharing")}</summary>
        <span className="cv-radar-field">
          {t("radar.scope")}{" "}
          <Select
            value={scope}
            aria-label={t("radar.scope")}
            onChange={(next) => {
              if (sharing) share({ enabled: true, paused, scope: next });
              else
                link.reporter.applyStatus({
                  operationId,
                  enabled: false,
                  paused,
                  scope: next,
                });
            }}
          >
            <option value="operation">{t("radar.scope.operation")}</option>
            <option value="unit">{t("radar.scope.unit")}</option>
          </Select>
        </span>
        {sharing && (
          <button
            type="button"
            onClick={() => share({ enabled: true, paused: !paused, scope })}
          >
            {t(paused ? "radar.share.resume" : "radar.share.pause")}
          </button>
        )}
        <p className="cv-muted">{t(`radar.scope.note.${scope}`)}</p>
        <p data-testid="radar-consent">{t("radar.consent")}</p>
        <details>
          <summary>{t("radar.consent.more")}</summary>
          <p className="cv-muted">{t("radar.consent.detail")}</p>
        </details>
      </details>
      <details>
        <summary>{t("radar.panel.filters")}</summary>
        <label
          title={
            ownHeading === null ? t("radar.headingUp.unavailable") : undefined
          }
        >
          <input
            type="checkbox"
            disabled={ownHeading === null}
            checked={state.headingUp}
            onChange={(e) =>
              link.reporter.setRadarPrefs({ headingUp: e.target.checked })
            }
          />{" "}
          {t("radar.headingUp")}
        </label>
        <label>
          <input
            type="checkbox"
            checked={hideStale}
            onChange={(e) => setHideStale(e.target.checked)}
          />{" "}
          {t("radar.hideStale")}
        </label>
        <span className="cv-radar-field">
          {t("radar.unitFilter")}{" "}
          <Select
            value={unitFilter}
            onChange={setUnitFilter}
            aria-label={t("radar.unitFilter")}
          >
            <option value="">{t("radar.unitFilter.all")}</option>
            {link.units(operationId).map((u) => (
              <option key={u.id} value={u.id}>
                {u.name}
              </option>
            ))}
          </Select>
        </span>
        {own && (
          <p className="cv-muted">
            {t("radar.ownFrame")}: {frameLabel(own.observation.frameId)} ·{" "}
            {sourceTag(own.observation.source) || t("radar.source.adapter")}
          </p>
        )}
      </details>
      <Sources
        link={link}
        open={!own}
        canReport={sharing && !paused}
        own={own}
        rangeM={state.rangeM}
        frameId={state.frameId}
      />
      <details open>
        <summary>{t("follow.panel")}</summary>
        <FollowPanel
          link={link}
          boardId={boardId}
          operationId={boardOp.id}
          ambiguous={boardOp.ambiguous}
          units={units}
          rows={rows}
          offsetMs={view.offsetMs}
          now={now}
        />
      </details>
    </div>
  );
}

function ContactRows({
  items,
  bands,
  selected,
  onSelect,
  labelOf,
  nameOf,
}: {
  items: readonly RadarContact[];
  bands: ReadonlyMap<string, ElevationBand>;
  selected: string | null;
  onSelect(id: string): void;
  labelOf(r: PositionRow): string;
  nameOf(id: string): string;
}) {
  const { t } = useI18n();
  if (items.length === 0) return null;
  return (
    <ul className="cv-radar-rows">
      {items.map((c) => {
        const id = c.position.accountId;
        const rel = c.relation;
        const b = bands.get(id) ?? "unknown";
        const tag = sourceTag(c.position.observation.source);
        return (
          <li key={id}>
            <button
              type="button"
              data-testid={`radar-row-${id}`}
              aria-pressed={selected === id}
              onClick={() => onSelect(id)}
            >
              <span
                className="cv-radar-row-name"
                title={`${labelOf(c.position)} ${nameOf(id)}`}
              >
                {labelOf(c.position)}{" "}
                <span className="cv-muted">{nameOf(id)}</span>
              </span>
              {rel.kind === "same_frame" ? (
                <span
                  className="cv-radar-row-where"
                  data-testid={`radar-distance-${id}`}
                >
                  {distanceText(rel.distanceM)}{" "}
                  {String(Math.round(rel.bearingDeg) % 360).padStart(3, "0")}°
                  {Math.abs(rel.verticalM) >= 1 &&
                    (b === "above" || b === "below") &&
                    ` ${b === "above" ? "▲" : "▼"} ${distanceText(Math.abs(rel.verticalM))}`}
                </span>
              ) : (
                <span className="cv-radar-row-where">
                  {t("radar.frame.other")}
                </span>
              )}
              <span className={`cv-radar-badge is-${c.state}`}>
                {t(`radar.state.${c.state}`)}
              </span>
              <span className="cv-radar-row-tag">{tag}</span>
            </button>
          </li>
        );
      })}
    </ul>
  );
}

function Sources({
  link,
  open,
  canReport,
  own,
  rangeM,
  frameId,
}: {
  link: RadarLink;
  open: boolean;
  canReport: boolean;
  own: PositionRow | null;
  rangeM: number;
  frameId: string;
}) {
  const { t } = useI18n();
  const [frame, setFrame] = useState(frameId);
  const [fields, setFields] = useState({ x: "", y: "", z: "", h: "" });
  const [problem, setProblem] = useState<string | null>(null);
  const [paste, setPaste] = useState("");
  const [running, setRunning] = useState<{
    replay: string | null;
    sim: boolean;
  }>({ replay: null, sim: false });
  const runningRef = useRef(running);
  runningRef.current = running;
  // Adapters belong to this tab: they stop when it goes.
  useEffect(
    () => () => {
      const r = runningRef.current;
      if (r.replay) link.removeAdapter(r.replay);
      if (r.sim) link.removeAdapter(SIM_ID);
    },
    [link],
  );
  const set = (k: keyof typeof fields) => (v: string) =>
    setFields((f) => ({ ...f, [k]: v }));
  const report = useCallback(() => {
    const n = (s: string) => (s.trim() === "" ? NaN : Number(s));
    const x = n(fields.x);
    const y = n(fields.y);
    const z = fields.z.trim() === "" ? 0 : n(fields.z);
    const h = fields.h.trim() === "" ? null : n(fields.h);
    if (
      !Number.isFinite(x) ||
      !Number.isFinite(y) ||
      !Number.isFinite(z) ||
      (h !== null && !(h >= 0 && h < 360))
    ) {
      setProblem(t("radar.manual.invalid"));
      return;
    }
    setProblem(null);
    link.reporter.setDefaultFrame(frame);
    void link.reportManual({
      x,
      y,
      z,
      frameId: frame,
      headingDeg: h,
      confidence: 1,
    });
  }, [fields, frame, link, t]);
  const toggleReplay = () => {
    if (running.replay) {
      link.removeAdapter(running.replay);
      setRunning((r) => ({ ...r, replay: null }));
      return;
    }
    let sample: unknown = patrolSample();
    let name = SAMPLE_NAME;
    if (paste.trim()) {
      try {
        sample = JSON.parse(paste);
      } catch {
        sample = null;
      }
      name = "pasted";
      if (!isReplaySample(sample)) {
        setProblem(t("radar.replay.invalid"));
        return;
      }
    }
    setProblem(null);
    const adapter = new ReplayAdapter(
      sample as ReturnType<typeof patrolSample>,
      name,
    );
    link.addAdapter(adapter);
    setRunning((r) => ({ ...r, replay: adapter.id }));
  };
  const toggleSim = () => {
    if (running.sim) {
      link.removeAdapter(SIM_ID);
      setRunning((r) => ({ ...r, sim: false }));
      return;
    }
    const o = own?.observation;
    link.addAdapter(
      new SimulatedAdapter({
        origin: o ? { x: o.x, y: o.y, z: o.z } : { x: 0, y: 0, z: 0 },
        frameId: o?.frameId ?? frame,
        radiusM: Math.max(500, rangeM / 4),
        periodS: 60,
        intervalMs: 1000,
        climbM: 200,
      }),
    );
    setRunning((r) => ({ ...r, sim: true }));
  };
  const fieldsList = ["x", "y", "z", "h"] as const;
  return (
    <details open={open}>
      <summary>{t("radar.sources")}</summary>
      <p className="cv-muted">{t("radar.sources.note")}</p>
      <span className="cv-radar-field">
        {t("radar.frame")}{" "}
        <Select
          value={frame}
          onChange={setFrame}
          aria-label={t("radar.frame")}
          data-testid="radar-frame"
        >
          {FRAMES.map((f) => (
            <option key={f.id} value={f.id}>
              {frameLabel(f.id)}
            </option>
          ))}
        </Select>
      </span>
      <div className="cv-radar-fields">
        {fieldsList.map((k) => (
          <input
            key={k}
            aria-label={t(`radar.field.${k}`)}
            placeholder={t(`radar.field.${k}`)}
            inputMode="decimal"
            value={fields[k]}
            onChange={(e) => set(k)(e.target.value)}
          />
        ))}
      </div>
      <button
        type="button"
        disabled={!canReport}
        title={canReport ? undefined : t("radar.share.first")}
        data-testid="radar-manual-report"
        onClick={report}
      >
        {t("radar.manual.report")}
      </button>
      {problem && <p className="cv-radar-error">{problem}</p>}
      <textarea
        aria-label={t("radar.replay.paste")}
        placeholder={t("radar.replay.paste")}
        rows={2}
        value={paste}
        onChange={(e) => setPaste(e.target.value)}
      />
      <div className="cv-radar-bar">
        <button type="button" onClick={toggleReplay}>
          {t(running.replay ? "radar.replay.stop" : "radar.replay.start")}
        </button>
        <button type="button" onClick={toggleSim}>
          {t(running.sim ? "radar.sim.stop" : "radar.sim.start")}
        </button>
        {(running.replay || running.sim) && (
          <span
            className="cv-radar-badge is-sim"
            title={t("radar.sim.label.title")}
          >
            {t(running.sim ? "radar.sim.label" : "radar.replay.label")}
          </span>
        )}
      </div>
      <p className="cv-muted">{t("radar.experimental.none")}</p>
    </details>
  );
}
