/**
 * The names of the main surface's places, plus "channel" for an open chat
 * channel: what history, pins and recents hold. Which screen fills a place,
 * where the sidebar lists it and who may open it come with the screen's
 * feature (see `sectionRules`).
 */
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

export type NamedSection = (typeof SECTIONS)[number];

export const sectionLabelKey = (section: Section): string => `nav.${section}`;

/** The sidebar's arrangements; "auto" (and anything unknown) follows the member's role lanes. */
export const WORKSPACE_MODES = [
  "standard",
  "operations",
  "command",
  "admin",
] as const;
export type WorkspaceMode = (typeof WORKSPACE_MODES)[number];

/** A section's place in the navigation, as its feature describes it. */
export interface SectionEntry {
  section: NamedSection;
  /**
   * Its position (from 1) in each workspace mode that lists it among the
   * first entries; the modes it leaves out show it under "Explore".
   */
  modes?: Partial<Record<WorkspaceMode, number>>;
  /** Only members holding this capability may open it. */
  capability?: string;
  /** Its view fills the content area rather than sitting in a centred column. */
  fullWidth?: boolean;
  /**
   * What a member reaches for during an evening: listed first in every mode
   * even where a long list folds the organisation's screens away.
   */
  everyday?: boolean;
}

export interface ArrangedSections {
  primary: NamedSection[];
  more: NamedSection[];
}

/** Mode lists longer than this fold their organisation sections. */
export const FOLD_AFTER = 7;

function modeOf(mode: string, lanes: readonly string[]): WorkspaceMode {
  if ((WORKSPACE_MODES as readonly string[]).includes(mode))
    return mode as WorkspaceMode;
  if (lanes.includes("admin")) return "admin";
  if (lanes.includes("commander")) return "command";
  if (lanes.includes("logistics")) return "operations";
  return "standard";
}

/**
 * The navigation's rules over the entries the features contribute, in the
 * order the sidebar lists them under "Explore".
 */
export function sectionRules(entries: readonly SectionEntry[]) {
  const bySection = new Map(entries.map((e) => [e.section, e]));
  const all = entries.map((e) => e.section);

  /** With no capabilities known (offline) nothing is locked. */
  const isLocked = (
    section: NamedSection,
    capabilities: readonly string[],
  ): boolean => {
    const need = bySection.get(section)?.capability;
    return (
      need !== undefined &&
      capabilities.length > 0 &&
      !capabilities.includes(need) &&
      !capabilities.includes("administrator")
    );
  };

  return {
    isLocked,

    fullWidth: (section: Section): boolean =>
      section !== "channel" && bySection.get(section)?.fullWidth === true,

    /** The mode's sections first; every other one, and the locked ones, under "Explore". */
    arrange(
      mode: string,
      capabilities: readonly string[],
      lanes: readonly string[] = [],
    ): ArrangedSections {
      const m = modeOf(mode, lanes);
      const primary = entries
        .filter((e) => e.modes?.[m] !== undefined)
        .sort((a, b) => a.modes![m]! - b.modes![m]!)
        .map((e) => e.section)
        .filter((s) => !isLocked(s, capabilities));
      return { primary, more: all.filter((s) => !primary.includes(s)) };
    },

    /**
     * The sidebar's arrangement of a mode's sections: a long list (an
     * officer's or an admin's) keeps the everyday sections first and moves
     * the organisation's screens, in the mode's order, to the head of the
     * other sections, so the channels and the call are not pushed out of the
     * window.
     */
    fold(arranged: ArrangedSections): ArrangedSections {
      if (arranged.primary.length <= FOLD_AFTER) return arranged;
      const everyday = (s: NamedSection) => bySection.get(s)?.everyday === true;
      return {
        primary: arranged.primary.filter(everyday),
        more: [
          ...arranged.primary.filter((s) => !everyday(s)),
          ...arranged.more,
        ],
      };
    },
  };
}

export type SectionRules = ReturnType<typeof sectionRules>;
