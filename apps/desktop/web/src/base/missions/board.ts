/**
 * The missions board's derived values: which missions a tab lists, how the
 * filter and the sorts work, what the member may do with a mission, the
 * paged history and the form's outgoing fields.
 */
import { parseTimestamp } from "../time";
import { num, text } from "../records";

export interface MissionMember {
  accountId: string;
  role: string;
  joinedAt: string;
}

export interface Mission {
  id: string;
  operationId: string;
  title: string;
  kind: string;
  description: string;
  system: string;
  location: string;
  risk: string;
  reward: string;
  status: string;
  progress: number;
  leaderId: string;
  teamSlots: number;
  members: MissionMember[];
  expiresAt: string;
  activatedAt: string;
  completedAt: string;
  commsChannelId: string;
  createdBy: string;
  createdAt: string;
  revision: number;
  [key: string]: unknown;
}

/** A mission record as the board reads it: missing fields as empty values. */
export function asMission(r: Record<string, unknown>): Mission {
  return {
    ...r,
    id: text(r.id),
    operationId: text(r.operationId),
    title: text(r.title),
    kind: text(r.kind),
    description: text(r.description),
    system: text(r.system),
    location: text(r.location),
    risk: text(r.risk),
    reward: text(r.reward),
    status: text(r.status),
    progress: num(r.progress),
    leaderId: text(r.leaderId),
    teamSlots: num(r.teamSlots),
    members: Array.isArray(r.members)
      ? r.members
          .filter(
            (m): m is Record<string, unknown> =>
              typeof m === "object" && m !== null,
          )
          .map((m) => ({
            accountId: text(m.accountId),
            role: text(m.role),
            joinedAt: text(m.joinedAt),
          }))
      : [],
    expiresAt: text(r.expiresAt),
    activatedAt: text(r.activatedAt),
    completedAt: text(r.completedAt),
    commsChannelId: text(r.commsChannelId),
    createdBy: text(r.createdBy),
    createdAt: text(r.createdAt),
    revision: num(r.revision),
  };
}

export const MISSION_TABS = [
  "available",
  "active",
  "completed",
  "history",
] as const;
export type MissionTab = (typeof MISSION_TABS)[number];

export const MISSION_SORTS = [
  "endsSoonest",
  "newest",
  "progress",
  "title",
] as const;
export type MissionSort = (typeof MISSION_SORTS)[number];

export interface MissionFilter {
  query: string;
  system: string;
  kind: string;
  risk: string;
  sort: MissionSort;
}

export const emptyFilter = (): MissionFilter => ({
  query: "",
  system: "",
  kind: "",
  risk: "",
  sort: "endsSoonest",
});

export const RISKS = ["extreme", "high", "medium", "low", "unknown"] as const;

export function riskOrder(risk: string): number {
  const at = (RISKS as readonly string[]).indexOf(risk);
  return at < 0 ? 9 : at;
}

export const RISK_ICON: Readonly<Record<string, string>> = {
  extreme: "◆◆",
  high: "◆",
  medium: "◇",
  low: "○",
};
export const riskIcon = (risk: string) => RISK_ICON[risk] ?? "?";

export const STATUS_ICON: Readonly<Record<string, string>> = {
  available: "◌",
  active: "●",
  completed: "✓",
  failed: "✗",
  cancelled: "⊘",
  expired: "⏱",
};
export const missionStatusIcon = (status: string) => STATUS_ICON[status] ?? "·";

export const isOpenMission = (m: Pick<Mission, "status">) =>
  m.status === "available" || m.status === "active";

/** The missions a tab lists, before the filter. */
export function tabMissions(
  tab: MissionTab,
  live: Mission[],
  history: Mission[],
): Mission[] {
  switch (tab) {
    case "available":
      return live.filter((m) => m.status === "available");
    case "active":
      return live.filter((m) => m.status === "active");
    case "completed":
      return history.filter((m) => m.status === "completed");
    default:
      return history;
  }
}

export function matchesFilter(m: Mission, f: MissionFilter): boolean {
  if (f.system && m.system !== f.system) return false;
  if (f.kind && m.kind !== f.kind) return false;
  if (f.risk && m.risk !== f.risk) return false;
  const q = f.query.trim().toLowerCase();
  if (!q) return true;
  const hay = [m.title, m.kind, m.system, m.location, m.description]
    .join(" ")
    .toLowerCase();
  return hay.includes(q);
}

const expiry = (m: Mission) => parseTimestamp(m.expiresAt) ?? Infinity;
const created = (m: Mission) => parseTimestamp(m.createdAt) ?? 0;

export function sortMissions(
  missions: Mission[],
  sort: MissionSort,
  compareText: (a: string, b: string) => number,
): Mission[] {
  const out = [...missions];
  switch (sort) {
    case "endsSoonest":
      return out.sort((a, b) => {
        const ea = expiry(a);
        const eb = expiry(b);
        // Two missions without a deadline are equal here; Infinity − Infinity is NaN.
        if (ea !== eb) return ea < eb ? -1 : 1;
        return created(a) - created(b);
      });
    case "newest":
      return out.sort((a, b) => created(b) - created(a));
    case "progress":
      return out.sort(
        (a, b) => b.progress - a.progress || compareText(a.title, b.title),
      );
    default:
      return out.sort((a, b) => compareText(a.title, b.title));
  }
}

export interface FilterChoices {
  systems: string[];
  kinds: string[];
  risks: string[];
}

export function filterChoices(
  all: Mission[],
  compareText: (a: string, b: string) => number,
): FilterChoices {
  const distinct = (pick: (m: Mission) => string) => [
    ...new Set(all.map(pick).filter((v) => v !== "")),
  ];
  return {
    systems: distinct((m) => m.system).sort(compareText),
    kinds: distinct((m) => m.kind).sort(compareText),
    risks: distinct((m) => m.risk).sort((a, b) => riskOrder(a) - riskOrder(b)),
  };
}

/** The empty-list key of a tab: nothing at all, or everything filtered away. */
export function emptyKey(tab: MissionTab, unfiltered: number): string {
  return unfiltered === 0 ? `missions.empty.${tab}` : "missions.empty.filtered";
}

// ---- what the member may do --------------------------------------------

export interface MissionRoles {
  selfId: string;
  hasCapability(capability: string): boolean;
}

export interface MissionRights {
  member: boolean;
  manager: boolean;
  join: boolean;
  leave: boolean;
  activate: boolean;
  /** Complete, mark failed and back to available. */
  settle: boolean;
  cancel: boolean;
  edit: boolean;
  delete: boolean;
  setProgress: boolean;
}

export function missionRights(m: Mission, r: MissionRoles): MissionRights {
  const self = r.selfId;
  const member = self !== "" && m.members.some((x) => x.accountId === self);
  const manager =
    (self !== "" && (m.leaderId === self || m.createdBy === self)) ||
    r.hasCapability("manageMissions") ||
    r.hasCapability("manageOperations");
  const open = isOpenMission(m);
  const full = m.teamSlots > 0 && m.members.length >= m.teamSlots;
  const leaderWithOthers = m.leaderId === self && m.members.length > 1;
  return {
    member,
    manager,
    join: self !== "" && open && !member && !full,
    leave: open && member && !leaderWithOthers,
    activate: manager && m.status === "available",
    settle: manager && m.status === "active",
    cancel: manager && open,
    edit: manager && open,
    delete: manager,
    setProgress: m.status === "active" && (member || manager),
  };
}

/** The team with the leader first, as the row's avatars show it. */
export function teamOrder(m: Mission): MissionMember[] {
  const leader = m.members.filter((x) => x.accountId === m.leaderId);
  return [...leader, ...m.members.filter((x) => x.accountId !== m.leaderId)];
}

// ---- history ------------------------------------------------------------

export interface HistoryState {
  missions: Mission[];
  cursor: string;
  exhausted: boolean;
  error: string | null;
  loading: boolean;
}

export const emptyHistory = (): HistoryState => ({
  missions: [],
  cursor: "",
  // Until the first page says otherwise there is nothing older to ask for.
  exhausted: true,
  error: null,
  loading: false,
});

export interface HistoryPage {
  missions: Mission[];
  nextBefore: string;
  exhausted: boolean;
}

export function readHistoryPage(answer: unknown): HistoryPage {
  const a = (
    typeof answer === "object" && answer !== null ? answer : {}
  ) as Record<string, unknown>;
  const missions = Array.isArray(a.missions)
    ? a.missions
        .filter(
          (m): m is Record<string, unknown> =>
            typeof m === "object" && m !== null,
        )
        .map(asMission)
    : [];
  return {
    missions,
    nextBefore: text(a.nextBefore),
    exhausted: a.exhausted !== false,
  };
}

/** A page laid onto the history: the first replaces it, later ones append what is new. */
export function addHistoryPage(
  state: HistoryState,
  page: HistoryPage,
  first: boolean,
): HistoryState {
  const base = first ? [] : state.missions;
  const seen = new Set(base.map((m) => m.id));
  const added: Mission[] = [];
  for (const m of page.missions) {
    if (seen.has(m.id)) continue;
    seen.add(m.id);
    added.push(m);
  }
  return {
    missions: [...base, ...added],
    cursor: page.nextBefore,
    exhausted: page.exhausted,
    error: null,
    loading: false,
  };
}

// ---- the form -----------------------------------------------------------

export interface MissionForm {
  title: string;
  kind: string;
  risk: string;
  system: string;
  location: string;
  reward: string;
  teamSlots: string;
  /** Local date and time, "YYYY-MM-DDTHH:MM", or empty. */
  deadline: string;
  operationId: string;
  commsChannelId: string;
  description: string;
}

export const FORM_LIMITS = {
  title: 120,
  kind: 60,
  system: 60,
  location: 120,
  reward: 60,
  description: 4000,
  role: 60,
} as const;

export const emptyForm = (): MissionForm => ({
  title: "",
  kind: "",
  risk: "unknown",
  system: "",
  location: "",
  reward: "",
  teamSlots: "0",
  deadline: "",
  operationId: "",
  commsChannelId: "",
  description: "",
});

const pad = (n: number) => String(n).padStart(2, "0");

/** An instant as the local "YYYY-MM-DDTHH:MM" of a date-and-time field. */
export function toLocalInput(at: string): string {
  const ms = parseTimestamp(at);
  if (ms === null) return "";
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

export function formFrom(m: Mission): MissionForm {
  return {
    title: m.title,
    kind: m.kind,
    risk: m.risk || "unknown",
    system: m.system,
    location: m.location,
    reward: m.reward,
    teamSlots: String(m.teamSlots),
    deadline: toLocalInput(m.expiresAt),
    operationId: m.operationId,
    commsChannelId: m.commsChannelId,
    description: m.description,
  };
}

/** The whole number of a team-slot entry, held to 0–500. */
export function clampTeamSlots(entry: string | number): number {
  const n = typeof entry === "number" ? entry : Number(String(entry).trim());
  if (!Number.isFinite(n)) return 0;
  return Math.min(500, Math.max(0, Math.trunc(n)));
}

/** A local "YYYY-MM-DDTHH:MM" as RFC 3339 UTC; empty when unset or unreadable. */
export function localToUtc(local: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(local.trim());
  if (!m) return "";
  const d = new Date(+m[1]!, +m[2]! - 1, +m[3]!, +m[4]!, +m[5]!);
  return Number.isNaN(d.getTime()) ? "" : d.toISOString();
}

export function formParams(f: MissionForm): Record<string, unknown> {
  return {
    title: f.title.trim(),
    kind: f.kind.trim(),
    description: f.description.trim(),
    system: f.system.trim(),
    location: f.location.trim(),
    reward: f.reward.trim(),
    risk: f.risk,
    teamSlots: clampTeamSlots(f.teamSlots),
    expiresAt: localToUtc(f.deadline),
    operationId: f.operationId,
    commsChannelId: f.commsChannelId,
  };
}

/** "Ends in …": the time left as the largest two units. */
export function countdown(expiresAt: string, now: number): string | null {
  const end = parseTimestamp(expiresAt);
  if (end === null) return null;
  let s = Math.max(0, Math.floor((end - now) / 1000));
  const d = Math.floor(s / 86400);
  s -= d * 86400;
  const h = Math.floor(s / 3600);
  s -= h * 3600;
  const m = Math.floor(s / 60);
  if (d > 0) return `${d}d ${h}h`;
  if (h > 0) return `${h}h ${m}m`;
  return `${m}m`;
}

export const isExpired = (expiresAt: string, now: number) => {
  const end = parseTimestamp(expiresAt);
  return end !== null && end <= now;
};
