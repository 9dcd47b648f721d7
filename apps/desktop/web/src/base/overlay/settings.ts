/**
 * The game overlay's preferences: records, normalisation (every load and every
 * save goes through it), the choice of the current placement profile and the
 * arithmetic that puts the overlay window on a monitor.
 */
import type { KeyValueStore } from "../env";
import { isObject } from "../records";

export const OVERLAY_SETTINGS_KEY = "corvalen.overlay.settings.v1";

export const ACTIVATION_SOURCES = [
  "keyboard-hold",
  "keyboard-toggle",
  "bridge-device",
  "mouse-side-button",
  "controller",
  "app-button",
] as const;
export type ActivationSource = (typeof ACTIVATION_SOURCES)[number];
/** The sources the panel offers; a stored list keeps only these. */
const OFFERED: readonly ActivationSource[] = [
  "keyboard-toggle",
  "keyboard-hold",
  "mouse-side-button",
  "app-button",
];

export type BindingTarget = "quickAction" | "pointerMenu";
export const BINDING_TARGETS: readonly BindingTarget[] = [
  "quickAction",
  "pointerMenu",
];

export interface ControlBinding {
  device: "key" | "mouse";
  code: number;
  name: string;
}

export type DropReason = "malformed" | "reserved-control" | "collision";
export interface DroppedBinding {
  target: BindingTarget;
  reason: DropReason;
  name: string;
}

export const OVERLAY_MODES = ["micro", "compact", "radar", "tactical"] as const;
export type OverlayMode = (typeof OVERLAY_MODES)[number];

export interface OverlayProfile {
  monitor: string;
  game: string;
  fx: number;
  fy: number;
  fw: number;
  fh: number;
  scale: number;
  opacity: number;
  mode: OverlayMode;
}

export interface OverlaySettings {
  enabled: boolean;
  hotkey: string;
  holdToInteract: boolean;
  activation: ActivationSource[];
  allowActions: boolean;
  bindings: {
    quickAction: ControlBinding | null;
    pointerMenu: ControlBinding | null;
  };
  monitor: string;
  profiles: OverlayProfile[];
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface MonitorInfo {
  name: string;
  x: number;
  y: number;
  width: number;
  height: number;
  scaleFactor: number;
  workArea?: Rect;
}

export const MIN_WIDTH = 120;
export const MIN_HEIGHT = 60;

export const defaultProfile = (): OverlayProfile => ({
  monitor: "",
  game: "",
  fx: 0.72,
  fy: 0.06,
  fw: 0.26,
  fh: 0.3,
  scale: 1,
  opacity: 0.9,
  mode: "micro",
});

export const defaultOverlaySettings = (): OverlaySettings => ({
  enabled: false,
  hotkey: "",
  holdToInteract: false,
  activation: ["app-button"],
  allowActions: true,
  bindings: { quickAction: null, pointerMenu: null },
  monitor: "",
  profiles: [defaultProfile()],
});

export const RESERVED_TEXT = {
  mouse:
    "Mouse1 and Mouse2 are fire and aim in most games — pick a spare button such as Mouse4 or Mouse5.",
  escape:
    "Escape always exits interaction, so it cannot be bound to anything else.",
  modifier:
    "A modifier on its own is not a control — press the key or button you actually want.",
} as const;

const MODIFIER_CODES = new Set([16, 17, 18, 160, 161, 162, 163, 164, 165]);

/** Why a control may not be bound, or null when it may. */
export function reservedReason(control: {
  device: string;
  code: number;
}): string | null {
  if (control.device === "mouse" && (control.code === 1 || control.code === 2))
    return RESERVED_TEXT.mouse;
  if (control.device === "key" && control.code === 27)
    return RESERVED_TEXT.escape;
  if (control.device === "key" && MODIFIER_CODES.has(control.code))
    return RESERVED_TEXT.modifier;
  return null;
}

export const sameControl = (
  a: { device: string; code: number } | null,
  b: { device: string; code: number } | null,
): boolean => !!a && !!b && a.device === b.device && a.code === b.code;

const clamp = (v: number, lo: number, hi: number) =>
  Math.min(hi, Math.max(lo, v));

/** A present value that is not a finite number takes the lower bound. */
function bounded(v: unknown, fallback: number, lo: number, hi: number) {
  if (v === undefined) return clamp(fallback, lo, hi);
  if (typeof v !== "number" || !Number.isFinite(v)) return lo;
  return clamp(v, lo, hi);
}

export function normalizeProfile(raw: unknown): OverlayProfile {
  const p = isObject(raw) ? raw : {};
  const d = defaultProfile();
  const fw = bounded(p.fw, d.fw, 0.08, 0.9);
  const fh = bounded(p.fh, d.fh, 0.05, 0.9);
  return {
    monitor: typeof p.monitor === "string" ? p.monitor : "",
    game: typeof p.game === "string" ? p.game : "",
    fx: bounded(p.fx, d.fx, 0, 1 - fw),
    fy: bounded(p.fy, d.fy, 0, 1 - fh),
    fw,
    fh,
    scale: bounded(p.scale, d.scale, 0.75, 2),
    opacity: bounded(p.opacity, d.opacity, 0.2, 1),
    mode: (OVERLAY_MODES as readonly unknown[]).includes(p.mode)
      ? (p.mode as OverlayMode)
      : "micro",
  };
}

function readBinding(raw: unknown): {
  binding: ControlBinding | null;
  name: string;
} {
  const b = isObject(raw) ? raw : {};
  const valid =
    (b.device === "key" || b.device === "mouse") &&
    typeof b.code === "number" &&
    Number.isInteger(b.code) &&
    b.code >= 0;
  const name =
    typeof b.name === "string" && b.name !== ""
      ? b.name
      : valid
        ? `${String(b.device)}:${String(b.code)}`
        : "an unrecognised control";
  return {
    binding: valid
      ? { device: b.device as "key" | "mouse", code: b.code as number, name }
      : null,
    name,
  };
}

export interface Normalized {
  settings: OverlaySettings;
  dropped: DroppedBinding[];
}

export function normalizeOverlaySettings(raw: unknown): Normalized {
  const s = isObject(raw) ? raw : {};
  const dropped: DroppedBinding[] = [];
  const profiles =
    Array.isArray(s.profiles) && s.profiles.length > 0
      ? s.profiles.map(normalizeProfile)
      : [defaultProfile()];

  const stored = isObject(s.bindings) ? s.bindings : {};
  const bindings: OverlaySettings["bindings"] = {
    quickAction: null,
    pointerMenu: null,
  };
  for (const target of BINDING_TARGETS) {
    const value = stored[target];
    if (value === undefined || value === null) continue;
    const { binding, name } = readBinding(value);
    if (!binding) dropped.push({ target, reason: "malformed", name });
    else if (reservedReason(binding))
      dropped.push({ target, reason: "reserved-control", name });
    else bindings[target] = binding;
  }
  if (sameControl(bindings.quickAction, bindings.pointerMenu)) {
    dropped.push({
      target: "pointerMenu",
      reason: "collision",
      name: bindings.pointerMenu!.name,
    });
    bindings.pointerMenu = null;
  }

  const holdToInteract = s.holdToInteract === true;
  const hotkey = typeof s.hotkey === "string" ? s.hotkey : "";
  const listed: unknown[] = Array.isArray(s.activation)
    ? s.activation
    : [holdToInteract ? "keyboard-hold" : "keyboard-toggle"];
  let activation: ActivationSource[] = ["app-button"];
  for (const v of listed)
    if (
      (OFFERED as readonly unknown[]).includes(v) &&
      !activation.includes(v as ActivationSource)
    )
      activation.push(v as ActivationSource);
  const pointer = bindings.pointerMenu;
  if (hotkey.trim() === "" && pointer?.device !== "key")
    activation = activation.filter(
      (a) => a !== "keyboard-hold" && a !== "keyboard-toggle",
    );
  if (pointer?.device !== "mouse")
    activation = activation.filter((a) => a !== "mouse-side-button");

  const monitor =
    typeof s.monitor === "string"
      ? s.monitor
      : (profiles.find((p) => p.monitor !== "")?.monitor ?? "");

  return {
    settings: {
      enabled: s.enabled === true,
      hotkey,
      holdToInteract,
      activation,
      allowActions: s.allowActions !== false,
      bindings,
      monitor,
      profiles,
    },
    dropped,
  };
}

/** Reads the stored settings; dropped bindings are written back at once. */
export function loadOverlaySettings(store: KeyValueStore): Normalized {
  const text = store.get(OVERLAY_SETTINGS_KEY);
  let parsed: unknown = {};
  if (text !== null) {
    try {
      parsed = JSON.parse(text);
    } catch {
      return { settings: defaultOverlaySettings(), dropped: [] };
    }
  }
  const result = normalizeOverlaySettings(parsed);
  if (result.dropped.length > 0) saveOverlaySettings(store, result.settings);
  return result;
}

/** Writes the normalised form; false when the storage refused. */
export function saveOverlaySettings(
  store: KeyValueStore,
  settings: OverlaySettings,
): boolean {
  try {
    store.set(
      OVERLAY_SETTINGS_KEY,
      JSON.stringify(normalizeOverlaySettings(settings).settings),
    );
    return true;
  } catch {
    return false;
  }
}

export function currentProfile(
  settings: OverlaySettings,
  monitorName: string,
  game: string,
): OverlayProfile {
  const p = settings.profiles;
  return (
    p.find((x) => x.monitor === monitorName && x.game === game) ??
    p.find((x) => x.monitor === monitorName && x.game === "") ??
    p.find((x) => x.monitor === "" && x.game === game) ??
    p.find((x) => x.monitor === "" && x.game === "") ??
    defaultProfile()
  );
}

/** The host's monitors, with a name for each ("monitor-<index>" when it has none). */
export function monitorInfos(
  list: {
    name: string | null;
    position: { x: number; y: number };
    size: { width: number; height: number };
    scaleFactor: number;
    workArea?: {
      position: { x: number; y: number };
      size: { width: number; height: number };
    };
  }[],
): MonitorInfo[] {
  return list.map((m, i) => ({
    name: m.name || `monitor-${i}`,
    x: m.position.x,
    y: m.position.y,
    width: m.size.width,
    height: m.size.height,
    scaleFactor: m.scaleFactor,
    workArea: m.workArea
      ? {
          x: m.workArea.position.x,
          y: m.workArea.position.y,
          width: m.workArea.size.width,
          height: m.workArea.size.height,
        }
      : undefined,
  }));
}

const roundHalfUp = (v: number) => Math.floor(v + 0.5);

/** The window's physical rectangle for a profile on a monitor. */
export function placementRect(
  monitor: MonitorInfo,
  profile: OverlayProfile,
): Rect {
  const width = Math.max(MIN_WIDTH, roundHalfUp(monitor.width * profile.fw));
  const height = Math.max(MIN_HEIGHT, roundHalfUp(monitor.height * profile.fh));
  let x = monitor.x + roundHalfUp(profile.fx * monitor.width);
  let y = monitor.y + roundHalfUp(profile.fy * monitor.height);
  const w = monitor.workArea;
  const area =
    w &&
    Number.isFinite(w.x) &&
    Number.isFinite(w.y) &&
    w.width > 0 &&
    w.height > 0
      ? w
      : monitor;
  x = clamp(x, area.x, Math.max(area.x, area.x + area.width - width));
  y = clamp(y, area.y, Math.max(area.y, area.y + area.height - height));
  return { x, y, width, height };
}

const contains = (m: MonitorInfo, px: number, py: number) =>
  px >= m.x && py >= m.y && px < m.x + m.width && py < m.y + m.height;

export const insideMonitor = (m: MonitorInfo, r: Rect): boolean =>
  r.x >= m.x &&
  r.y >= m.y &&
  r.x + r.width <= m.x + m.width &&
  r.y + r.height <= m.y + m.height;

/** The monitor the window's centre is on, else the named one, else the first. */
export function monitorOfRect(
  monitors: MonitorInfo[],
  rect: Rect,
  monitorName: string,
): MonitorInfo | null {
  const cx = rect.x + rect.width / 2;
  const cy = rect.y + rect.height / 2;
  return (
    monitors.find((m) => contains(m, cx, cy)) ??
    monitors.find((m) => m.name === monitorName) ??
    monitors[0] ??
    null
  );
}

/** The profile that keeps `rect` where it is on `monitor`. */
export function profileFromRect(
  base: OverlayProfile,
  monitor: MonitorInfo,
  game: string,
  rect: Rect,
): OverlayProfile {
  const w = Math.max(1, monitor.width);
  const h = Math.max(1, monitor.height);
  return normalizeProfile({
    ...base,
    monitor: monitor.name,
    game,
    fx: (rect.x - monitor.x) / w,
    fy: (rect.y - monitor.y) / h,
    fw: rect.width / w,
    fh: rect.height / h,
  });
}

/** The profile list with `profile` in place of any with the same (monitor, game). */
export function replaceProfile(
  profiles: OverlayProfile[],
  profile: OverlayProfile,
): OverlayProfile[] {
  const at = profiles.findIndex(
    (p) => p.monitor === profile.monitor && p.game === profile.game,
  );
  if (at < 0) return [...profiles, profile];
  const next = [...profiles];
  next[at] = profile;
  return next;
}
