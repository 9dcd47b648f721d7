export const STATUS_ICON: Readonly<Record<string, string>> = {
  draft: "✎",
  published: "◌",
  staging: "◔",
  live: "●",
  completing: "◑",
  completed: "✓",
  archived: "▫",
  cancelled: "⊘",
  aborted: "✕",
};

export const STATE_ICON: Readonly<Record<string, string>> = {
  active: "●",
  rtb: "↩",
  servicing: "⚙",
  disabled: "◐",
  destroyed: "✕",
};

export const OPERATIONAL_STATES = [
  "active",
  "rtb",
  "servicing",
  "disabled",
  "destroyed",
  "offline",
] as const;

export const UNIT_KINDS = [
  "command",
  "squadron",
  "wing",
  "fireteam",
  "logistics",
  "medical",
  "repair",
  "mining",
  "salvage",
  "patrol",
  "transport",
  "recon",
  "construction",
  "custom",
] as const;

export const RADIUS_KINDS: ReadonlySet<string> = new Set([
  "medical",
  "repair",
  "logistics",
]);
