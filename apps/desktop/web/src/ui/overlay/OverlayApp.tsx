import { useEffect, useLayoutEffect, useRef } from "react";
import {
  type FrameRelation,
  band,
  distanceText,
} from "../../base/tactical/radar/geometry";
import { RadarScope, type ScopeContact } from "../tactical/radar/RadarScope";
import type {
  ActionDescriptor,
  BridgeContext,
} from "../../base/devices/records";
import type {
  OverlayClientState,
  Outcome,
} from "../../base/devices/overlayClient";
import {
  type HitRect,
  type PageState,
  actionLabel,
  ageText,
  deckOf,
  footerKey,
  hitRects,
  keyAction,
  pageFontRem,
  pageOpacity,
  shownName,
  stalenessKey,
  statusLine,
  titleOf,
} from "../../base/overlay/page";
import { useI18n } from "../context";

export interface OverlayBridgeView {
  state: OverlayClientState;
  context: BridgeContext | null;
  deck: ActionDescriptor[];
  lastOutcome: Outcome | null;
  pressing: string;
}

export interface OverlayAppProps {
  state: PageState;
  bridge: OverlayBridgeView | null;
  /** The overlay window is given no hotkey hint. */
  hotkeyHint?: string;
  onPress(action: ActionDescriptor): void;
  onEmit(event: string, payload: unknown): void;
  onHitRegion(cssW: number, rects: HitRect[]): void;
  onStartDrag(): void;
}

const ATTEMPT_TONE: Record<string, string> = {
  success: "good",
  rejected: "bad",
  unauthorized: "bad",
  conflict: "bad",
  stale: "bad",
  sending: "signal",
};

/** The page in the overlay window: what the main window publishes and what the bridge says. */
export function OverlayApp(p: OverlayAppProps) {
  const { t } = useI18n();
  const s = p.state;
  const root = useRef<HTMLElement>(null);
  const context = p.bridge?.context ?? null;
  // Micro mode hides the deck, and with it its keys and its footer hint: a
  // digit must not press an action the player cannot see.
  const deck = s.mode === "micro" ? [] : deckOf(p.bridge?.deck ?? []);
  const staleKey = stalenessKey(p.bridge?.state ?? null, context?.link);
  const status = statusLine(context, t, s.snapshotRefused === true);
  const radarMode = s.mode === "radar";
  const hideStatus =
    radarMode &&
    s.radar !== null &&
    (status.key === "overlay.page.noOperation" ||
      status.key === "overlay.page.waiting");

  // The clickable rectangle follows the box, the window and layout editing.
  const report = useRef(p.onHitRegion);
  report.current = p.onHitRegion;
  useLayoutEffect(() => {
    const el = root.current;
    if (!el) return;
    const doc = el.ownerDocument.documentElement;
    const send = () => {
      const r = el.getBoundingClientRect();
      report.current(
        doc.clientWidth,
        hitRects(
          r,
          { width: doc.clientWidth, height: doc.clientHeight },
          s.layoutEdit,
        ),
      );
    };
    send();
    const win = el.ownerDocument.defaultView;
    win?.addEventListener("resize", send);
    const RO = win?.ResizeObserver;
    const observer = RO ? new RO(send) : null;
    observer?.observe(el);
    return () => {
      win?.removeEventListener("resize", send);
      observer?.disconnect();
    };
  }, [s.layoutEdit]);

  const keys = useRef({ s, deck, press: p.onPress, emit: p.onEmit, staleKey });
  keys.current = { s, deck, press: p.onPress, emit: p.onEmit, staleKey };
  useEffect(() => {
    const win = root.current?.ownerDocument.defaultView;
    if (!win) return;
    const onKey = (e: KeyboardEvent) => {
      const k = keys.current;
      const act = keyAction(e.key, k.s, k.deck.length);
      if (!act) return;
      e.preventDefault();
      if ("emit" in act) k.emit(act.emit, act.payload);
      else if (!k.s.layoutEdit && !k.staleKey) k.press(k.deck[act.press]!);
    };
    win.addEventListener("keydown", onKey);
    return () => win.removeEventListener("keydown", onKey);
  }, []);

  const q = s.quickAction;
  const attempt = q.attempt;
  const outcome = p.bridge?.lastOutcome ?? null;
  // The pressed action is often gone from the deck once it is done.
  const outcomeAction =
    outcome?.action ??
    (outcome
      ? (p.bridge?.deck ?? []).find((a) => a.id === outcome.actionId)
      : undefined);
  const classes = ["cv-ov-root"];
  if (s.interactive) classes.push("cv-ov-interactive");
  if (s.layoutEdit) classes.push("cv-ov-layout");

  return (
    // The overlay's window holds this page alone: it is the main landmark,
    // headed by what it shows.
    <main
      ref={root}
      className={classes.join(" ")}
      data-testid="overlay-app"
      data-interactive={s.interactive ? "true" : "false"}
      aria-label={t("overlay.region")}
      style={{
        opacity: pageOpacity(s),
        fontSize: `${pageFontRem(s)}rem`,
        pointerEvents: s.interactive ? "auto" : "none",
      }}
    >
      {s.layoutEdit && (
        <div className="cv-ov-grip" data-testid="overlay-grip">
          <span
            className="cv-ov-grip-bar"
            onMouseDown={(e) => {
              if (e.button === 0) p.onStartDrag();
            }}
          >
            {t("overlay.page.layoutEdit")}
          </span>
          <button
            type="button"
            className="cv-button cv-button-primary"
            data-testid="overlay-layout-done"
            onClick={() => p.onEmit("overlay://layout", { action: "done" })}
          >
            {t("overlay.page.layoutDone")}
          </button>
          <button
            type="button"
            className="cv-button"
            data-testid="overlay-layout-cancel"
            onClick={() => p.onEmit("overlay://layout", { action: "cancel" })}
          >
            {t("overlay.page.layoutCancel")}
          </button>
        </div>
      )}
      <div className="cv-ov-title">
        <h1 className="cv-ov-h1" data-testid="overlay-title">
          {titleOf(context, s)}
        </h1>
        {s.interactive && (
          <span className="cv-ov-owns">{t("overlay.page.ownsMouse")}</span>
        )}
        <span className="cv-ov-callsign">{shownName("", s.streamerMode)}</span>
        {s.interactive && !s.layoutEdit && (
          <button
            type="button"
            className="cv-ov-close"
            aria-label={t("overlay.page.closeLabel")}
            title={t("overlay.page.closeLabel")}
            data-testid="overlay-close"
            onClick={() => p.onEmit("overlay://close", {})}
          >
            {t("overlay.page.close")}
          </button>
        )}
      </div>
      {!hideStatus && (
        <div className="cv-ov-status" data-testid="overlay-status">
          {status.text}
        </div>
      )}
      {staleKey && (
        <div className="cv-ov-stale" role="status" data-testid="overlay-stale">
          {t(staleKey)}
        </div>
      )}
      {radarMode && <RadarList radar={s.radar} streamer={s.streamerMode} />}
      {(q.label !== "" || attempt) && (
        <div className="cv-ov-quick" data-testid="overlay-quick">
          {q.label !== "" && (
            <button
              type="button"
              className={`cv-ov-quick-button${q.blocked ? " cv-ov-muted" : ""}`}
              data-testid="overlay-quick-action"
              disabled={!s.interactive || s.layoutEdit}
              onClick={() => p.onEmit("overlay://quick", {})}
            >
              {q.label}
              {q.blocked ? ` · ${t(`overlay.page.quick.${q.blocked}`)}` : ""}
            </button>
          )}
          {attempt && (
            <span
              className={`cv-ov-attempt cv-ov-tone-${ATTEMPT_TONE[attempt.state] ?? "warn"}`}
              data-testid="overlay-attempt"
            >
              {`${attempt.labelAtDispatch} · `}
              {attempt.state === "refused"
                ? t(
                    `overlay.page.quick.${attempt.message || "confirm-required"}`,
                  )
                : t(`overlay.page.quick.state.${attempt.state}`) +
                  (attempt.message ? ` — ${attempt.message}` : "")}
            </span>
          )}
        </div>
      )}
      {deck.length > 0 && (
        <ol className="cv-ov-deck" data-testid="overlay-deck">
          {deck.map((a, i) => {
            const classes = ["cv-ov-action"];
            if (a.group === "primary") classes.push("cv-ov-primary");
            if (a.consequential) classes.push("cv-ov-consequential");
            return (
              <li key={a.id}>
                <button
                  type="button"
                  className={classes.join(" ")}
                  data-testid={`overlay-action-${i + 1}`}
                  disabled={
                    !s.interactive ||
                    s.layoutEdit ||
                    p.bridge?.pressing === a.id ||
                    staleKey !== null
                  }
                  onClick={() => p.onPress(a)}
                >
                  <span className="cv-ov-key">{i + 1}</span>
                  {actionLabel(a, t)}
                </button>
              </li>
            );
          })}
        </ol>
      )}
      {outcome && (
        <div
          className={`cv-ov-outcome ${outcome.ok ? "cv-ov-tone-good" : "cv-ov-tone-bad"}`}
          data-testid="overlay-outcome"
        >
          {outcome.ok
            ? `${outcomeAction ? actionLabel(outcomeAction, t) : t("overlay.page.outcome.action")} — ${outcomeWord(outcome.message, t)}`
            : outcome.message}
        </div>
      )}
      <div className="cv-ov-footer" data-testid="overlay-footer">
        {t(footerKey(s, deck.length, p.hotkeyHint ?? ""), {
          hotkey: p.hotkeyHint ?? "",
        })}
      </div>
    </main>
  );
}

/** The bridge's answer words in the player's language; any other as sent. */
const OUTCOME_WORDS = new Set(["performed", "replayed"]);
function outcomeWord(message: string, t: ReturnType<typeof useI18n>["t"]) {
  return OUTCOME_WORDS.has(message)
    ? t(`overlay.page.outcome.${message}`)
    : message;
}

/** The radar picture as a list, until the scope drawing exists. */
const OVERLAY_SCOPE = 132;

function RadarList({
  radar,
  streamer,
}: {
  radar: PageState["radar"];
  streamer: boolean;
}) {
  const { t } = useI18n();
  if (!radar)
    return <div className="cv-ov-muted">{t("overlay.radar.noOperation")}</div>;
  const contacts = radar.contacts ?? [];
  const notLive = contacts.some(
    (c) => c.source === "simulated" || c.source === "replay",
  );
  return (
    <div className="cv-ov-radar" data-testid="overlay-radar">
      <div>
        {t(`overlay.radar.sharing.${radar.sharing ?? "off"}`)}
        {` · ${radar.rangeM ?? 0} m · ${contacts.length}`}
        {(radar.otherFrames ?? 0) > 0 &&
          ` +${radar.otherFrames} ${t("overlay.radar.otherFrame")}`}
      </div>
      <OverlayScope radar={radar} streamer={streamer} />
      {contacts.length === 0 ? (
        <div className="cv-ov-muted">{t("overlay.radar.noContacts")}</div>
      ) : (
        <ul>
          {contacts.map((c, i) => {
            const state = c.state ?? "live";
            const vertical = Math.round(c.verticalM ?? 0);
            return (
              <li
                key={c.id ?? i}
                className="cv-ov-contact"
                data-state={state}
                data-testid={`overlay-radar-row-${c.id ?? i}`}
              >
                <span className="cv-ov-contact-name">
                  {shownName(c.name ?? c.id ?? "", streamer)}
                </span>
                {` · ${Math.round(c.distanceM ?? 0)} m · `}
                {`${String(Math.round(c.bearingDeg ?? 0) % 360).padStart(3, "0")}°`}
                {Math.abs(vertical) >= 1 &&
                  ` ${vertical > 0 ? "▲" : "▼"}${Math.abs(vertical)} m`}
                {state !== "live" && ` · ${t(`overlay.radar.state.${state}`)}`}
                {c.ageMs != null && ` · ${ageText(c.ageMs, t)}`}
              </li>
            );
          })}
        </ul>
      )}
      {notLive && (
        <div className="cv-ov-muted">{t("overlay.radar.notLive")}</div>
      )}
    </div>
  );
}

/** The overlay's scope: the same drawing as the board's, at its fixed size. */
function OverlayScope({
  radar,
  streamer,
}: {
  radar: NonNullable<PageState["radar"]>;
  streamer: boolean;
}) {
  const { t } = useI18n();
  const rangeM = radar.rangeM ?? 20000;
  const contacts: ScopeContact[] = (radar.contacts ?? []).map((c, i) => {
    const distanceM = c.distanceM ?? 0;
    const verticalM = c.verticalM ?? 0;
    const rel: FrameRelation = {
      kind: "same_frame",
      distanceM,
      horizontalM: Math.sqrt(Math.max(0, distanceM ** 2 - verticalM ** 2)),
      bearingDeg: c.bearingDeg ?? 0,
      verticalM,
    };
    const name = shownName(c.name ?? c.id ?? "", streamer);
    return {
      id: c.id ?? String(i),
      name,
      relation: rel,
      state: c.state ?? "live",
      source: c.source ?? "adapter",
      headingDeg: null,
      band: band(rel, "unknown"),
      assignment: "",
      description: `${name}, ${distanceText(distanceM)}`,
    };
  });
  return (
    <RadarScope
      contacts={contacts}
      rangeM={rangeM}
      headingUpDeg={radar.headingUpDeg ?? null}
      own={radar.self ?? null}
      size={OVERLAY_SCOPE}
      label={t("radar.scope.label", {
        range: distanceText(rangeM),
        n: contacts.length,
        orientation: t(
          radar.headingUpDeg != null ? "radar.headingUpShort" : "radar.northUp",
        ),
      })}
    />
  );
}
