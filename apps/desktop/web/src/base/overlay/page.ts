/** The overlay page's rules: merged state, status and staleness lines, deck labels, footer and hit rectangles. */
import type { ActionDescriptor, BridgeContext } from "../devices/records";
import type { OverlayClientState } from "../devices/overlayClient";
import type { QuickActionView } from "./controller";
import { DECK_SIZE, HIT_MARGIN } from "./controller";
import { labelOf } from "../i18n/label";

type T = (key: string, values?: Record<string, unknown>) => string;

export interface PageState {
  mode: string;
  scale: number;
  opacity: number;
  streamerMode: boolean;
  interactive: boolean;
  layoutEdit: boolean;
  quickAction: QuickActionView;
  radar: OverlayRadar | null;
  appearance: unknown;
  snapshotRefused: boolean;
}

export interface RadarContactView {
  id: string;
  name: string;
  distanceM: number;
  bearingDeg: number;
  verticalM: number;
  /** live, stale, paused or disconnected */
  state: string;
  source: string;
  /** Time since the server received the position; null when unreadable. */
  ageMs: number | null;
}

export interface OverlayRadar {
  operationName?: string;
  sharing?: string;
  rangeM?: number;
  headingUpDeg?: number | null;
  self?: { state: string; source: string; headingDeg: number | null } | null;
  contacts?: Partial<RadarContactView>[];
  otherFrames?: number;
}

/** "now" under a second, seconds under a minute, else minutes. */
export function ageText(ms: number | null | undefined, t: T): string {
  if (ms === null || ms === undefined || !Number.isFinite(ms)) return "";
  if (ms < 1000) return t("overlay.radar.age.now");
  if (ms < 60000)
    return t("overlay.radar.age.seconds", { n: Math.floor(ms / 1000) });
  return t("overlay.radar.age.minutes", { n: Math.floor(ms / 60000) });
}

export const initialPageState = (): PageState => ({
  mode: "micro",
  scale: 1,
  opacity: 0.9,
  streamerMode: false,
  interactive: false,
  layoutEdit: false,
  quickAction: { label: "", blocked: "", attempt: null },
  radar: null,
  appearance: null,
  snapshotRefused: false,
});

/** Each published key replaces the page's; unknown payloads change nothing. */
export function mergeState(state: PageState, payload: unknown): PageState {
  if (typeof payload !== "object" || payload === null || Array.isArray(payload))
    return state;
  return { ...state, ...(payload as Partial<PageState>) };
}

const clamp = (v: number, lo: number, hi: number) =>
  Math.min(hi, Math.max(lo, Number.isFinite(v) ? v : lo));
export const pageOpacity = (s: PageState) => clamp(s.opacity, 0.2, 1);
export const pageFontRem = (s: PageState) => clamp(s.scale, 0.75, 2) * 0.8125;

export function titleOf(context: BridgeContext | null, s: PageState): string {
  if (context?.operationName) return context.operationName;
  if (s.mode === "radar" && s.radar?.operationName)
    return s.radar.operationName;
  return "Corvalen";
}

/** Streamer mode shows a name as its initials ("Ada Lovelace" → "A.L."). */
export function shownName(name: string, streamer: boolean): string {
  if (name.trim() === "") return "—";
  if (!streamer) return name;
  return name
    .trim()
    .split(/\s+/)
    .map((w) => `${Array.from(w)[0]!.toUpperCase()}.`)
    .join("");
}

export function statusLine(
  context: BridgeContext | null,
  t: T,
  snapshotRefused = false,
): {
  key: string;
  text: string;
} {
  // What the bridge still holds is an older operation, or none at all; a
  // quiet "no operation" would read as the truth.
  if (snapshotRefused)
    return {
      key: "overlay.page.unreadable",
      text: t("overlay.page.unreadable"),
    };
  if (!context)
    return { key: "overlay.page.waiting", text: t("overlay.page.waiting") };
  if (context.orderText) {
    return context.orderReceipt
      ? {
          key: "overlay.page.orderWithReceipt",
          text: t("overlay.page.orderWithReceipt", {
            order: context.orderText,
            receipt: t(`ops.orders.receipt.${context.orderReceipt}`),
          }),
        }
      : { key: "order", text: context.orderText };
  }
  if (context.transferStatus)
    return {
      key: "overlay.page.transfer",
      text: t("overlay.page.transfer", {
        stage: t(`log.transfer.status.${context.transferStatus}`),
      }),
    };
  if ((context.openRequests ?? 0) > 0)
    return {
      key: "overlay.page.openRequests",
      text: t("overlay.page.openRequests", { count: context.openRequests }),
    };
  if (context.operationalState)
    return {
      key: "state",
      text: labelOf(t, "ops.state.", context.operationalState),
    };
  return {
    key: "overlay.page.noOperation",
    text: t("overlay.page.noOperation"),
  };
}

export function stalenessKey(
  client: OverlayClientState | null,
  link: string | undefined,
): string | null {
  if (client === null) return null;
  if (client === "revoked") return "overlay.page.revoked";
  if (client === "error") return "overlay.page.reconnecting";
  if (client === "connecting" || client === "pairing")
    return "overlay.page.connecting";
  if (link === "offline") return "overlay.page.offline";
  if (link === "degraded") return "overlay.page.degraded";
  return null;
}

const plainLabel = (key: string) => {
  const last = key.split(".").at(-1) ?? key;
  const spaced = last.replaceAll("_", " ");
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
};

/** An action's label: its catalogue key with its arguments, else the key's last part made readable. */
export function actionLabel(action: ActionDescriptor, t: T): string {
  const label = action.label as
    { key?: unknown; args?: Record<string, unknown> } | string | undefined;
  const key =
    typeof label === "string"
      ? label
      : typeof label?.key === "string"
        ? label.key
        : "";
  if (key === "") return plainLabel(action.id);
  const metaKind = action.meta?.kind;
  const kind =
    typeof metaKind === "string" && metaKind !== ""
      ? t(`ops.requests.kind.${metaKind}`).toLowerCase()
      : "support";
  const args = typeof label === "object" && label ? label.args : undefined;
  const text = t(key, { ...(args ?? {}), kind });
  return text === "" || text === key ? plainLabel(key) : text;
}

export const deckOf = (actions: ActionDescriptor[]) =>
  actions.slice(0, DECK_SIZE);

export function footerKey(
  s: PageState,
  deckSize: number,
  hotkeyHint: string,
): string {
  if (s.layoutEdit) return "overlay.page.layoutHint";
  if (s.interactive)
    return deckSize > 0 ? "overlay.page.keys" : "overlay.page.escape";
  return hotkeyHint ? "overlay.page.hold" : "overlay.page.noHotkey";
}

export type HitRect = [number, number, number, number];

/** The clickable rectangles: the box plus a margin, or the whole page while editing the layout. */
export function hitRects(
  box: { left: number; top: number; right: number; bottom: number },
  page: { width: number; height: number },
  layoutEdit: boolean,
): HitRect[] {
  if (layoutEdit)
    return [[0, 0, Math.max(1, page.width), Math.max(1, page.height)]];
  return [
    [
      box.left - HIT_MARGIN,
      box.top - HIT_MARGIN,
      box.right + HIT_MARGIN,
      box.bottom + HIT_MARGIN,
    ],
  ];
}

/** The overlay page's key handling while interactive. */
export function keyAction(
  key: string,
  s: PageState,
  deckSize: number,
): { emit: string; payload: unknown } | { press: number } | null {
  if (!s.interactive) return null;
  if (key === "Escape")
    return s.layoutEdit
      ? { emit: "overlay://layout", payload: { action: "cancel" } }
      : { emit: "overlay://escape", payload: {} };
  if (s.layoutEdit)
    return key === "Enter"
      ? { emit: "overlay://layout", payload: { action: "done" } }
      : null;
  if (/^[1-9]$/.test(key)) {
    const n = Number(key);
    return n <= deckSize ? { press: n - 1 } : null;
  }
  return null;
}
