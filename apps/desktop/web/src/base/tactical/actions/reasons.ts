/**
 * Why a board action is unavailable, in the page's language. The registry
 * words its reasons in English, as its providers and the authority check
 * give them; the menus and the palette show them through here.
 */
type Translate = (key: string, values?: Record<string, unknown>) => string;

/** The registry's fixed reasons, by the catalogue key naming each. */
const FIXED: Record<string, string> = {
  "Read-only during replay": "readOnly",
  "Route drawing unavailable here": "routeDrawing",
  "No waypoint left to reach": "noWaypointLeft",
  "No waypoint to skip to": "noSkip",
  "Nothing to roll back to": "noRollBack",
  "Needs at least two waypoints": "twoWaypoints",
  "No other route to merge into": "noMergeTarget",
  "Merge unavailable here": "mergeUnavailable",
  "Not an upcoming waypoint": "notUpcoming",
  "Already the current waypoint": "alreadyCurrent",
  "T+ editor unavailable here": "tPlusUnavailable",
  "Split needs an interior waypoint": "splitInterior",
  "A route keeps at least two waypoints": "keepTwo",
  "No position": "noPosition",
  "Select a unit first": "selectUnit",
  "No sketches on this board": "noSketches",
};

/** The states an "Already …" reason names, by the catalogue key's last word. */
const STATES: Record<string, string> = {
  ready: "ready",
  standby: "standby",
  down: "down",
  member: "member",
  "wing leader": "wingLeader",
  commander: "commander",
};

/** Why the authority check refused, as it words it. */
const WHY: [RegExp, string][] = [
  [/^explicit revocation at (?<scope>.+)$/, "revoked"],
  [/^role '(?<role>[^']*)' does not hold '(?<held>[^']*)'$/, "roleLacks"],
  [/^role '(?<role>[^']*)' holds it own-wing;/, "ownWing"],
  [/^role '(?<role>[^']*)' holds it own-team;/, "ownTeam"],
  [/^role '(?<role>[^']*)' holds it own-unit;/, "ownUnit"],
];

function why(t: Translate, reason: string): string {
  for (const [pattern, key] of WHY) {
    const found = pattern.exec(reason);
    if (found) return t(`tactical.reason.why.${key}`, { ...found.groups });
  }
  return reason;
}

export function reasonText(t: Translate, reason: string): string {
  const fixed = FIXED[reason];
  if (fixed) return t(`tactical.reason.${fixed}`);
  const already = /^Already (.+)$/.exec(reason);
  const state = already && STATES[already[1]];
  if (state) return t(`tactical.reason.already.${state}`);
  const requires = /^Requires (\S+) — (.*)$/.exec(reason);
  if (requires)
    return t("tactical.reason.requires", {
      capability: requires[1],
      reason: why(t, requires[2]),
    });
  return reason;
}
