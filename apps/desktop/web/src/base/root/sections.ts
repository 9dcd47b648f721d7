/** The main surface's sections, in sidebar order, plus "channel" for an open chat channel. */
export const SECTIONS = [
  "dock",
  "calendar",
  "workspace",
  "missions",
  "operations",
  "logistics",
  "catalog",
  "knowledge",
  "training",
  "analytics",
  "packs",
  "automation",
  "profile",
  "settings",
  "status",
  "mission",
  "tactical",
  "onboarding",
] as const;

export type Section = (typeof SECTIONS)[number] | "channel";

/** Sections whose view fills the content area; the rest sit in a centred column. */
export const FULL_WIDTH_SECTIONS: ReadonlySet<Section> = new Set([
  "channel",
  "tactical",
  "missions",
  "operations",
  "logistics",
  "calendar",
  "knowledge",
  "training",
  "automation",
]);

export const sectionLabelKey = (section: Section): string => `nav.${section}`;
