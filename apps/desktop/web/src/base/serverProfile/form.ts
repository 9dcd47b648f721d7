/** The operational profile form: its fields, limits, changes and the accent's contrast. */
import { isObject } from "../server/domain";
import { text } from "../records";

export const FORM_FIELDS = [
  "callsign",
  "preferredRole",
  "handle",
  "bio",
  "visibility",
  "avatarImage",
  "bannerImage",
  "accentColor",
  "voiceLine",
  "voiceLineName",
  "declaredFleet",
  "preferredAssetId",
  "preferredLoadout",
] as const;

export type FormField = (typeof FORM_FIELDS)[number];
export type ProfileForm = Record<FormField, string>;

export interface OperationalProfile extends ProfileForm {
  accountId: string;
  updatedAt: string;
}

export const FIELD_LIMITS: Partial<Record<FormField, number>> = {
  callsign: 40,
  preferredRole: 60,
  handle: 60,
  bio: 1000,
  voiceLineName: 120,
  declaredFleet: 80,
  preferredLoadout: 120,
};

export const VISIBILITIES = ["private", "org", "public"] as const;

export const ACCENT_SWATCHES = [
  "#35e0e0",
  "#5ef2f2",
  "#3b82f6",
  "#34d399",
  "#f5b544",
  "#f87171",
  "#c74ede",
  "#e0567b",
] as const;

/** The server's profile with every field as text; a missing visibility is "org". */
export function profileFrom(v: unknown): OperationalProfile {
  const o = isObject(v) ? v : {};
  const form = Object.fromEntries(
    FORM_FIELDS.map((f) => [f, text(o[f])]),
  ) as ProfileForm;
  if (!form.visibility) form.visibility = "org";
  return {
    ...form,
    accountId: text(o.accountId),
    updatedAt: text(o.updatedAt),
  };
}

export const formOf = (p: OperationalProfile): ProfileForm =>
  Object.fromEntries(FORM_FIELDS.map((f) => [f, p[f]])) as ProfileForm;

export const formChanged = (
  form: ProfileForm,
  loaded: OperationalProfile,
): boolean => FORM_FIELDS.some((f) => form[f] !== loaded[f]);

/** What a save sends: the form and the updatedAt it was loaded at. */
export const saveParams = (
  form: ProfileForm,
  loaded: OperationalProfile | null,
) => ({
  ...form,
  expectedUpdatedAt: loaded?.updatedAt ?? "",
});

/** Contrast of a "#rrggbb" colour against the panels; null for anything else. */
export function accentContrast(colour: string): number | null {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(colour);
  if (!m) return null;
  const [r, g, b] = m.slice(1).map((h) => {
    const c = parseInt(h, 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  }) as [number, number, number];
  const luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  return (luminance + 0.05) / (0.0055 + 0.05);
}

export const lowContrast = (colour: string): boolean => {
  const ratio = accentContrast(colour);
  return ratio !== null && ratio < 3;
};

/** The avatar's letters: the callsign's first two characters, upper-cased, or "?". */
export const initials = (callsign: string): string =>
  [...callsign.trim()].slice(0, 2).join("").toUpperCase() || "?";
