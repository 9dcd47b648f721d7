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

type NamedSection = (typeof SECTIONS)[number];

/** Sections that only members holding a capability may open. */
const NEEDS: Partial<Record<NamedSection, string>> = {
  analytics: "manageOperations",
  packs: "manageOperations",
  automation: "manageOperations",
};

const MODES: Record<string, readonly NamedSection[]> = {
  standard: [
    "dock",
    "operations",
    "calendar",
    "missions",
    "profile",
    "settings",
  ],
  operations: [
    "dock",
    "operations",
    "logistics",
    "calendar",
    "missions",
    "tactical",
    "settings",
  ],
  command: [
    "dock",
    "operations",
    "calendar",
    "tactical",
    "mission",
    "logistics",
    "catalog",
    "knowledge",
    "training",
    "analytics",
    "automation",
    "packs",
    "workspace",
    "settings",
  ],
  admin: [
    "dock",
    "status",
    "catalog",
    "analytics",
    "automation",
    "packs",
    "calendar",
    "workspace",
    "operations",
    "settings",
    "profile",
  ],
};

/** "auto" (and anything unknown) follows the member's role lanes. */
function modeOf(mode: string, lanes: readonly string[]): string {
  if (mode in MODES) return mode;
  if (lanes.includes("admin")) return "admin";
  if (lanes.includes("commander")) return "command";
  if (lanes.includes("logistics")) return "operations";
  return "standard";
}

/** With no capabilities known (offline) nothing is locked. */
export function isLocked(
  section: NamedSection,
  capabilities: readonly string[],
): boolean {
  const need = NEEDS[section];
  return (
    need !== undefined &&
    capabilities.length > 0 &&
    !capabilities.includes(need) &&
    !capabilities.includes("administrator")
  );
}

/** The mode's sections first; every other one, and the locked ones, under "Explore". */
export function arrangeSections(
  mode: string,
  capabilities: readonly string[],
  lanes: readonly string[] = [],
): { primary: NamedSection[]; more: NamedSection[] } {
  const primary = MODES[modeOf(mode, lanes)]!.filter(
    (s) => !isLocked(s, capabilities),
  );
  const more = SECTIONS.filter((s) => !primary.includes(s));
  return { primary, more };
}
