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

// What a member reaches for during an evening stays listed first in every
// mode; the organisation's own screens are what a long mode list folds away.
const EVERYDAY: ReadonlySet<NamedSection> = new Set<NamedSection>([
  "dock",
  "operations",
  "calendar",
  "missions",
  "tactical",
  "status",
  "onboarding",
  "profile",
  "settings",
]);
/** Mode lists longer than this fold their organisation sections. */
export const FOLD_AFTER = 7;

/**
 * The sidebar's arrangement of a mode's sections: a long list (an officer's
 * or an admin's) keeps the everyday sections first and moves the
 * organisation's screens, in the mode's order, to the head of the other
 * sections, so the channels and the call are not pushed out of the window.
 */
export function foldSections(arranged: {
  primary: NamedSection[];
  more: NamedSection[];
}): { primary: NamedSection[]; more: NamedSection[] } {
  if (arranged.primary.length <= FOLD_AFTER) return arranged;
  return {
    primary: arranged.primary.filter((s) => EVERYDAY.has(s)),
    more: [
      ...arranged.primary.filter((s) => !EVERYDAY.has(s)),
      ...arranged.more,
    ],
  };
}
