/**
 * The tactical boards of one server connection: the copies of the opened
 * boards kept in step with the server's numbered changes, the short-lived
 * pings, callouts and broadcasts, the caller's authority per board, and the
 * notices of refused or failed requests. Every board request goes out
 * through `tacRequest`, shaped by the method table. Views that draw boards
 * subscribe here: a board's stream of changes reaches them alone, not the
 * connection's listeners, which redraw the whole window.
 */
import { Signal } from "../store";
import { GENERIC_ERROR, errorText } from "../server/errors";
import type { TimerId } from "../env";
import type { Timers } from "../server/envelope";
import {
  type PredictionProvider,
  type TacticalAuthority,
  can,
  predict,
} from "./authority";
import {
  type TacticalMethod,
  TACTICAL_METHODS,
  fullMethod,
  slug,
  tacticalParams,
} from "./methods";
import {
  type TacticalBroadcast,
  type TacticalCallout,
  type TacticalEvent,
  type TacticalPing,
  type TacticalSnapshot,
  type TacticalZone,
  type WorkingStroke,
  normalizeSnapshot,
} from "./model";
import {
  type TacticalDenial,
  type TacticalNotice,
  NOTICE_ON_FAILURE,
  expiredNotices,
  isPersistentMethod,
  shortMethod,
  withNotice,
} from "./notices";
import {
  LIMITS,
  isObject,
  readBroadcast,
  readCallout,
  readPing,
  readWorkingStroke,
  rows,
} from "./parse";
import { applyTacticalEvent } from "./reducer";

type Obj = Record<string, unknown>;

export const OFFLINE_MESSAGE = "offline — change not sent";

/** How long the short-lived items stay on the board. */
export const PING_MS = 8000;
export const BROADCAST_MS = 7000;
export const CALLOUT_MS = 10000;

/**
 * Reloads after missed events: the first goes out at once; another gap soon
 * after waits RESYNC_FIRST_MS, doubling up to RESYNC_MAX_MS, so a server
 * that keeps skipping numbers costs a few reloads, not one per event. A
 * board quiet for RESYNC_CALM_MS starts again without a wait.
 */
export const RESYNC_FIRST_MS = 500;
export const RESYNC_MAX_MS = 15000;
export const RESYNC_CALM_MS = 30000;
/** Events kept while a reload is pending; older ones are covered by the reload. */
const HELD_EVENTS = 1000;

/** An event heard during a reload, and whether an unreadable op in it was counted. */
interface Heard {
  event: TacticalEvent;
  counted: boolean;
}

/** A load or reload of one board: under way (`running`) or waiting its turn. */
interface Reload {
  heard: Heard[];
  running: number;
  waiting: boolean;
}

const ignoreDrops = () => {};

/** What the connection gives the store (a subset of every area's request hooks). */
export interface TacticalHooks {
  request(method: string, params: unknown): Promise<unknown>;
  isOnline(): boolean;
  /** The signed-in account's id, or empty text. */
  selfId(): string;
  timers: Timers;
  now(): number;
}

export interface TacticalState {
  tacticalBoards: ReadonlyMap<string, TacticalSnapshot>;
  /** Rises whenever the caller's authority on that board may have changed. */
  tacticalAuthorityRev: ReadonlyMap<string, number>;
  /** Rises whenever the list of boards may have changed. */
  tacticalBoardsRev: number;
  /** The caller's authority per board, once read. */
  authority: ReadonlyMap<string, TacticalAuthority>;
  tacticalWorkingStrokes: ReadonlyMap<string, WorkingStroke[]>;
  tacticalPings: ReadonlyMap<string, TacticalPing[]>;
  tacticalCallouts: ReadonlyMap<string, TacticalCallout[]>;
  tacticalBroadcasts: ReadonlyMap<string, TacticalBroadcast[]>;
  tacticalNotices: readonly TacticalNotice[];
  lastTacticalDenial: TacticalDenial | null;
}

export interface AuditLogPage {
  events: TacticalEvent[];
  skippedCorrupt: number;
  nextAfter: number;
  exhausted: boolean;
}

export interface RolesPanelData {
  boardId: string;
  roles: { accountId: string; role: string }[];
  grants: Obj[];
  audit: Obj[];
}

const FULL_AUDIT_PAGE = 1000;

const put = <K, V>(map: ReadonlyMap<K, V>, key: K, value: V) =>
  new Map(map).set(key, value);
const without = <K, V>(map: ReadonlyMap<K, V>, key: K) => {
  const next = new Map(map);
  next.delete(key);
  return next;
};

type ShortLived = "tacticalPings" | "tacticalCallouts" | "tacticalBroadcasts";

const SHORT_LIVED_READERS: Record<ShortLived, (v: unknown) => Obj | null> = {
  tacticalPings: readPing,
  tacticalCallouts: readCallout,
  tacticalBroadcasts: readBroadcast,
};

/** What was left out on the way in, by kind, for the connection's diagnostics. */
export interface TacticalDiagnostics {
  dropped: number;
  droppedByKind: Readonly<Record<string, number>>;
}

export class TacticalStore {
  private current: TacticalState = {
    tacticalBoards: new Map(),
    tacticalAuthorityRev: new Map(),
    tacticalBoardsRev: 0,
    authority: new Map(),
    tacticalWorkingStrokes: new Map(),
    tacticalPings: new Map(),
    tacticalCallouts: new Map(),
    tacticalBroadcasts: new Map(),
    tacticalNotices: [],
    lastTacticalDenial: null,
  };
  private readonly changes = new Signal();
  private noticeCounter = 0;
  private predictTacticalAuthority: PredictionProvider | null = null;
  /**
   * Boards being loaded or reloaded, or waiting to be, with every event heard
   * meanwhile. An answer is the board as the server held it when it answered,
   * yet its promise settles only after the frames read in the same slice as
   * it: an event that followed it on the wire may already be applied to the
   * older copy, or dropped for want of one. Each answer therefore gets every
   * event heard while it was under way played on top: those it holds are
   * older and ignored, the newer ones apply.
   */
  private readonly reloading = new Map<string, Reload>();
  /** The last reload per board and the wait before the next one. */
  private readonly resyncPace = new Map<
    string,
    { at: number; wait: number; timer: TimerId | null }
  >();
  /** When each short-lived item goes, and the boards with a removal pending. */
  private readonly expiresAt = new WeakMap<Obj, number>();
  private readonly expiring = new Set<string>();
  /** A counter per board so only the newest authority read lands. */
  private readonly authorityReads = new Map<string, number>();
  private droppedByKind: Record<string, number> = {};
  private readonly drop = (what: string) => {
    this.droppedByKind[what] = (this.droppedByKind[what] ?? 0) + 1;
  };

  constructor(private readonly hooks: TacticalHooks) {}

  getState = (): TacticalState => this.current;

  subscribe = (listener: () => void): (() => void) =>
    this.changes.subscribe(listener);

  private set(patch: Partial<TacticalState>): void {
    this.current = { ...this.current, ...patch };
    this.changes.emit();
  }

  private get online(): boolean {
    return this.hooks.isOnline();
  }

  diagnostics(): TacticalDiagnostics {
    const droppedByKind = { ...this.droppedByKind };
    let dropped = 0;
    for (const n of Object.values(droppedByKind)) dropped += n;
    return { dropped, droppedByKind };
  }

  tacticalBoard(boardId: string): TacticalSnapshot | null {
    return this.current.tacticalBoards.get(boardId) ?? null;
  }

  // ---- loading --------------------------------------------------------------

  async loadTacticalBoard(boardId: string): Promise<TacticalSnapshot | null> {
    if (!this.online) return null;
    return this.reload(boardId, "snapshot");
  }

  /** Reloads the board now, unless a reload is already under way. */
  async resyncTactical(boardId: string): Promise<void> {
    if (!this.online) return;
    const entry = this.reloading.get(boardId);
    const pace = this.resyncPace.get(boardId);
    if (entry?.waiting && pace?.timer != null) {
      // A waiting reload goes out now instead.
      this.hooks.timers.clearTimeout(pace.timer);
      pace.timer = null;
      entry.waiting = false;
    } else if (entry) return;
    await this.reload(boardId, "resync");
  }

  /**
   * A reload for missed events: at once for the first, after a growing wait
   * when they keep coming. Events heard meanwhile are played on top of the
   * reloaded copy.
   */
  private resyncAfterGap(boardId: string): void {
    if (!this.online || this.reloading.has(boardId)) return;
    const now = this.hooks.now();
    const last = this.resyncPace.get(boardId);
    const wait =
      !last || now - last.at >= RESYNC_CALM_MS
        ? 0
        : Math.min(last.wait ? last.wait * 2 : RESYNC_FIRST_MS, RESYNC_MAX_MS);
    const pace = { at: now, wait, timer: null as TimerId | null };
    this.resyncPace.set(boardId, pace);
    const due = last ? Math.max(0, last.at + wait - now) : 0;
    if (due === 0) {
      void this.reload(boardId, "resync");
      return;
    }
    const entry: Reload = { heard: [], running: 0, waiting: true };
    this.reloading.set(boardId, entry);
    pace.timer = this.hooks.timers.setTimeout(() => {
      pace.timer = null;
      pace.at = this.hooks.now();
      entry.waiting = false;
      void this.reload(boardId, "resync");
    }, due);
  }

  /** One load or reload of the board; null when it could not be read. */
  private async reload(
    boardId: string,
    method: "snapshot" | "resync",
  ): Promise<TacticalSnapshot | null> {
    let entry = this.reloading.get(boardId);
    if (!entry) {
      entry = { heard: [], running: 0, waiting: false };
      this.reloading.set(boardId, entry);
    }
    entry.running += 1;
    try {
      if (!this.online) return null;
      const answer = normalizeSnapshot(
        await this.tacRequest(fullMethod(method), { boardId }),
        this.drop,
      );
      if (!answer) return null;
      const copy = this.replay(answer, entry.heard);
      this.set({
        tacticalBoards: put(this.current.tacticalBoards, boardId, copy),
      });
      if (copy.assignments !== answer.assignments)
        this.reloadAuthority(boardId);
      void this.refetchWorkingStrokes(boardId);
      return copy;
    } catch (error) {
      if (method === "resync" && isObject(error) && error.code === 404)
        this.forgetBoard(boardId);
      return null;
    } finally {
      entry.running -= 1;
      if (entry.running === 0 && !entry.waiting) this.settle(boardId, entry);
    }
  }

  /** The events heard during a reload, in order, on top of its answer. */
  private replay(
    answer: TacticalSnapshot,
    heard: readonly Heard[],
  ): TacticalSnapshot {
    let copy = answer;
    for (const h of [...heard].sort((a, b) => a.event.seq - b.event.seq)) {
      // One already offered to the copy was counted then, if unreadable.
      const outcome = applyTacticalEvent(
        copy,
        h.event,
        h.counted ? ignoreDrops : this.drop,
      );
      if (outcome.kind === "applied") {
        copy = outcome.snapshot;
        h.counted = true;
      }
    }
    return copy;
  }

  /** The last reload is in: events still ahead of the copy cost another. */
  private settle(boardId: string, entry: Reload): void {
    if (this.reloading.get(boardId) === entry) this.reloading.delete(boardId);
    const copy = this.current.tacticalBoards.get(boardId);
    if (copy && entry.heard.some((h) => h.event.seq > copy.seq + 1))
      this.resyncAfterGap(boardId);
  }

  async refetchWorkingStrokes(boardId: string): Promise<void> {
    if (!this.online) return;
    try {
      const answer = await this.tacRequest(fullMethod("workingStrokes"), {
        boardId,
      });
      const list = rows(
        answer,
        readWorkingStroke,
        LIMITS.rows,
        this.drop,
        "workingStroke",
      ) as WorkingStroke[];
      this.set({
        tacticalWorkingStrokes: put(
          this.current.tacticalWorkingStrokes,
          boardId,
          list,
        ),
      });
    } catch {
      /* the list stays */
    }
  }

  private forgetBoard(boardId: string): void {
    this.set({
      tacticalBoards: without(this.current.tacticalBoards, boardId),
      tacticalBoardsRev: this.current.tacticalBoardsRev + 1,
    });
  }

  /**
   * A fresh session: every open board may have missed changes, and the
   * caller's authority on it may have changed while the link was down.
   */
  open(): void {
    for (const boardId of this.current.tacticalBoards.keys()) {
      void this.resyncTactical(boardId);
      void this.loadAuthority(boardId).catch(() => null);
    }
  }

  /** The link went down: authority read before may no longer hold. */
  offline(): void {
    this.authorityReads.clear();
    if (this.current.authority.size > 0) this.set({ authority: new Map() });
  }

  // ---- requests -------------------------------------------------------------

  setTacticalAuthorityPredictionProvider(
    provider: PredictionProvider | null,
  ): void {
    this.predictTacticalAuthority = provider;
  }

  /** A provider for the open board: predicts from its authority and its copy. */
  predictionFor(boardId: string): PredictionProvider {
    return (method, params) =>
      predict(
        this.current.authority.get(boardId) ?? null,
        this.tacticalBoard(boardId),
        method,
        params,
      );
  }

  /** The one path of every board request: the prediction goes with it, refusals and failures become notices. */
  async tacRequest(method: string, params: Obj | null): Promise<unknown> {
    let sent = params;
    if (params !== null && this.predictTacticalAuthority) {
      const predicted = this.predictTacticalAuthority(method, params);
      if (predicted !== null) sent = { ...params, predicted };
    }
    try {
      return await this.hooks.request(method, sent);
    } catch (error) {
      if (isObject(error) && error.code === 403) {
        const message =
          typeof error.message === "string" && error.message
            ? error.message
            : "denied";
        this.current = {
          ...this.current,
          lastTacticalDenial: { method, message, at: this.hooks.now() },
        };
        this.pushTacticalNotice(method, message, "denial");
      } else if (NOTICE_ON_FAILURE.has(shortMethod(method))) {
        const message = errorText(error, GENERIC_ERROR);
        this.pushTacticalNotice(method, message, "error");
        console.warn(`${method} failed: ${message}`);
      }
      throw error;
    }
  }

  /** True (and the user told, once in a row) when a write cannot go out. */
  tacticalOfflineRejected(method: string): boolean {
    if (this.online) return false;
    const newest = this.current.tacticalNotices.at(-1);
    if (
      !newest ||
      newest.method !== method ||
      newest.message !== OFFLINE_MESSAGE ||
      newest.kind !== "error"
    )
      this.pushTacticalNotice(method, OFFLINE_MESSAGE, "error");
    return true;
  }

  pushTacticalNotice(
    method: string,
    message: string,
    kind: TacticalNotice["kind"],
  ): void {
    const notice: TacticalNotice = {
      id: ++this.noticeCounter,
      method,
      message,
      kind,
      persistent: isPersistentMethod(method),
      at: this.hooks.now(),
    };
    this.set({
      tacticalNotices: withNotice(this.current.tacticalNotices, notice),
    });
  }

  dismissTacticalNotice(id: number): void {
    if (!this.current.tacticalNotices.some((n) => n.id === id)) return;
    this.set({
      tacticalNotices: this.current.tacticalNotices.filter((n) => n.id !== id),
    });
  }

  /** Drops the notices whose time is up (the board screen calls this on its timer). */
  dismissExpiredNotices(now = this.hooks.now()): void {
    const gone = new Set(expiredNotices(this.current.tacticalNotices, now));
    if (gone.size === 0) return;
    this.set({
      tacticalNotices: this.current.tacticalNotices.filter(
        (n) => !gone.has(n.id),
      ),
    });
  }

  /**
   * Any board request by its name, with the wrapper rules of the method
   * table: reads give their empty value offline or on failure, writes are
   * refused offline and answer their failure value.
   */
  async send(name: TacticalMethod, args: Obj = {}): Promise<unknown> {
    const spec = TACTICAL_METHODS[
      name
    ] as (typeof TACTICAL_METHODS)[TacticalMethod] & {
      created?: string;
      refetchStrokes?: boolean;
    };
    const boardId = typeof args.boardId === "string" ? args.boardId : "";
    switch (name) {
      case "snapshot":
        return this.loadTacticalBoard(boardId);
      case "resync":
        return this.resyncTactical(boardId);
      case "workingStrokes":
        return this.refetchWorkingStrokes(boardId);
      case "moveNode":
        return this.moveUnit(boardId, String(args.id), args.x, args.y);
      case "updateZone":
        return this.updateZone(
          boardId,
          args as unknown as TacticalZone,
          typeof args.expectedRevision === "number"
            ? args.expectedRevision
            : undefined,
        );
      case "updateIncident":
        args = this.withCurrentIncident(boardId, args);
        break;
    }
    const method = fullMethod(name);
    const params = tacticalParams(name, args);
    switch (spec.kind) {
      case "list":
      case "null":
      case "auditPage": {
        const empty = emptyRead(spec.kind, params);
        if (!this.online) return empty;
        try {
          return takeRead(
            spec.kind,
            await this.tacRequest(method, params),
            empty,
          );
        } catch {
          return empty;
        }
      }
      case "viewport":
        // Where the canvas looks is no change to the board: nobody is told of its failure.
        if (this.online) this.hooks.request(method, params).catch(() => {});
        return undefined;
      case "propagate":
        return this.tacRequest(method, params);
    }
    const failure =
      spec.kind === "ok" ? false : spec.kind === "none" ? undefined : null;
    if (this.tacticalOfflineRejected(method)) return failure;
    let result: unknown;
    try {
      result = await this.tacRequest(method, params);
    } catch {
      return failure;
    }
    if (spec.refetchStrokes) void this.refetchWorkingStrokes(boardId);
    if (name === "deleteBoard") this.forgetBoard(boardId);
    switch (spec.kind) {
      case "result":
        return result ?? null;
      case "ok":
        return true;
      case "createdId": {
        const op = isObject(result) ? result.op : null;
        const record = isObject(op) ? op[spec.created ?? ""] : null;
        return isObject(record) && typeof record.id === "string"
          ? record.id
          : null;
      }
      default:
        return undefined;
    }
  }

  /** Every field of the accountability record goes out, the unchanged ones as they are. */
  private withCurrentIncident(boardId: string, args: Obj): Obj {
    const current = this.tacticalBoard(boardId)?.incidents.find(
      (i) => i.id === args.id,
    );
    return current ? { ...current, ...args } : args;
  }

  // The requests the screens name, over `send`.
  listTacticalBoards = () => this.send("listBoards") as Promise<Obj[]>;
  createTacticalBoard = (name: string) =>
    this.send("createBoard", { name }) as Promise<Obj | null>;
  deleteTacticalBoard = (boardId: string) =>
    this.send("deleteBoard", { boardId }) as Promise<boolean>;
  createUnit = (boardId: string, callsign: string, x: number, y: number) =>
    this.send("createUnit", { boardId, callsign, x, y }) as Promise<
      string | null
    >;
  undoTactical = (boardId: string) => this.send("undo", { boardId });
  redoTactical = (boardId: string) => this.send("redo", { boardId });
  pingTactical = (boardId: string, x: number, y: number, kind?: string) =>
    this.send("ping", { boardId, x, y, kind });
  sendCallout = (boardId: string, unitId: string, text: string) =>
    this.send("callout", { boardId, unitId, text });
  sendTacticalBroadcast = (boardId: string, text: string) =>
    this.send("broadcast", { boardId, text });
  /** The pen's layer picks the personal or the wing request. */
  createWorkingStroke = (
    boardId: string,
    layer: "personal" | "wing",
    color: string,
    points: number[],
  ) =>
    this.send(layer === "wing" ? "createWingStroke" : "createPersonalStroke", {
      boardId,
      color,
      points,
    });
  clearWorkingStrokes = (boardId: string, layer: "personal" | "wing") =>
    this.send(layer === "wing" ? "clearWingStrokes" : "clearPersonalStrokes", {
      boardId,
    });

  // ---- the two changes made before the server confirms them -----------------

  private replaceIn(
    boardId: string,
    change: (s: TacticalSnapshot) => TacticalSnapshot,
  ) {
    const s = this.tacticalBoard(boardId);
    if (s)
      this.set({
        tacticalBoards: put(this.current.tacticalBoards, boardId, change(s)),
      });
  }

  async moveUnit(
    boardId: string,
    id: string,
    x: unknown,
    y: unknown,
  ): Promise<void> {
    const method = fullMethod("moveNode");
    if (this.tacticalOfflineRejected(method)) return;
    this.replaceIn(boardId, (s) => ({
      ...s,
      units: s.units.map((u) =>
        u.id === id ? { ...u, x: x as number, y: y as number } : u,
      ),
    }));
    try {
      await this.tacRequest(
        method,
        tacticalParams("moveNode", { boardId, id, x, y }),
      );
    } catch {
      void this.resyncTactical(boardId);
    }
  }

  async updateZone(
    boardId: string,
    zone: Partial<TacticalZone> & { id: string },
    expectedRevision?: number,
  ): Promise<boolean> {
    const method = fullMethod("updateZone");
    if (this.tacticalOfflineRejected(method)) return false;
    const stored = this.tacticalBoard(boardId)?.zones.find(
      (z) => z.id === zone.id,
    );
    if (stored)
      this.replaceIn(boardId, (s) => ({
        ...s,
        zones: s.zones.map((z) =>
          z.id === zone.id ? { ...z, ...zone, revision: z.revision } : z,
        ),
      }));
    const fields = { ...stored, ...zone };
    try {
      const result = await this.tacRequest(
        method,
        tacticalParams("updateZone", {
          ...fields,
          boardId,
          expectedRevision: expectedRevision ?? stored?.revision ?? null,
        }),
      );
      const sent =
        isObject(result) && isObject(result.op) ? result.op.zone : null;
      if (isObject(sent) && typeof sent.revision === "number")
        this.replaceIn(boardId, (s) => ({
          ...s,
          zones: s.zones.map((z) =>
            z.id === zone.id && (sent.revision as number) >= z.revision
              ? (sent as TacticalZone)
              : z,
          ),
        }));
      return true;
    } catch {
      void this.resyncTactical(boardId);
      return false;
    }
  }

  // ---- audit log ------------------------------------------------------------

  fetchTacticalAuditLog(
    boardId: string,
    after = 0,
    limit = 200,
  ): Promise<AuditLogPage> {
    return this.send("auditLog", {
      boardId,
      after,
      limit,
    }) as Promise<AuditLogPage>;
  }

  /** Every readable stored event of the board, a thousand per page. */
  async fetchTacticalAuditLogFull(boardId: string): Promise<TacticalEvent[]> {
    const events: TacticalEvent[] = [];
    let after = 0;
    let skipped = 0;
    for (;;) {
      const page = await this.fetchTacticalAuditLog(
        boardId,
        after,
        FULL_AUDIT_PAGE,
      );
      events.push(...page.events);
      skipped += page.skippedCorrupt;
      if (page.exhausted || !(page.nextAfter > after)) break;
      after = page.nextAfter;
    }
    if (skipped > 0)
      console.error(
        `tactical board ${boardId}: ${skipped} corrupt event row(s) skipped server-side — window is complete for all readable rows (R5)`,
      );
    return events;
  }

  // ---- authority ------------------------------------------------------------

  authorityOf(boardId: string): TacticalAuthority | null {
    return this.current.authority.get(boardId) ?? null;
  }

  /** Reads the caller's authority on the board; null offline or on failure. */
  async loadAuthority(boardId: string): Promise<TacticalAuthority | null> {
    const read = (this.authorityReads.get(boardId) ?? 0) + 1;
    this.authorityReads.set(boardId, read);
    const answer = (await this.send("myAuthority", {
      boardId,
    })) as TacticalAuthority | null;
    // A newer read, or the link dropping, overtook this one.
    if (this.authorityReads.get(boardId) !== read || !this.online)
      return answer;
    this.set({
      authority: answer
        ? put(this.current.authority, boardId, answer)
        : without(this.current.authority, boardId),
    });
    return answer;
  }

  /** The board closed or the link went offline: the authority must be read again. */
  dropAuthority(boardId: string): void {
    if (this.current.authority.has(boardId))
      this.set({ authority: without(this.current.authority, boardId) });
  }

  /**
   * The Roles panel's lists: nothing without the caller's authority, empty
   * for a caller who cannot hold board roles, and the admin audit only
   * when the server says the caller holds them.
   */
  async fetchRolesPanel(boardId: string): Promise<RolesPanelData> {
    const authority = this.authorityOf(boardId);
    const empty = { boardId, roles: [], grants: [], audit: [] };
    if (!authority || !this.online || !can(authority, "tactical.board.roles"))
      return empty;
    const withAudit = authority.capabilities?.includes("tactical.board.roles");
    const [roles, grants, audit] = await Promise.all([
      this.send("listRoles", { boardId }),
      this.send("listGrants", { boardId }),
      withAudit ? this.send("adminAudit", { boardId }) : Promise.resolve([]),
    ]);
    return {
      boardId,
      roles: roles as RolesPanelData["roles"],
      grants: grants as Obj[],
      audit: audit as Obj[],
    };
  }

  // ---- the command module's two older requests ------------------------------

  addSquadron(name: string, pilots: number): Promise<unknown> {
    return this.direct("commander.addSquadron", {
      id: `sqn-${slug(name)}`,
      name,
      pilots,
    });
  }

  addOperation(name: string, phase: string): Promise<unknown> {
    return this.direct("commander.addOperation", {
      id: `op-${slug(name)}`,
      name,
      phase,
    });
  }

  private async direct(method: string, params: Obj): Promise<unknown> {
    if (!this.online) return null;
    try {
      return (await this.hooks.request(method, params)) ?? null;
    } catch {
      return null;
    }
  }

  // ---- pushed events --------------------------------------------------------

  /** Event type → handler, for the connection's routing of pushed events. */
  readonly events: Record<string, (payload: Obj) => void> = {
    tacticalEvent: (p) => this.onTacticalEvent(p.event),
    tacticalAuthorityChanged: (p) => {
      if (typeof p.boardId !== "string") return;
      if (p.accountId !== this.hooks.selfId() && p.accountId !== "*") return;
      const rev = this.current.tacticalAuthorityRev;
      this.set({
        tacticalAuthorityRev: put(
          rev,
          p.boardId,
          (rev.get(p.boardId) ?? 0) + 1,
        ),
      });
      this.reloadAuthority(p.boardId);
    },
    tacticalBoardDeleted: (p) => {
      if (typeof p.boardId !== "string") return;
      this.forgetBoard(p.boardId);
    },
    tacticalWorkingStrokesChanged: (p) => {
      if (
        typeof p.boardId === "string" &&
        this.current.tacticalBoards.has(p.boardId)
      )
        void this.refetchWorkingStrokes(p.boardId);
    },
    tacticalPing: (p) => this.keepFor("tacticalPings", p.ping, PING_MS),
    tacticalBroadcast: (p) =>
      this.keepFor("tacticalBroadcasts", p.broadcast, BROADCAST_MS),
    tacticalCallout: (p) =>
      this.keepFor("tacticalCallouts", p.callout, CALLOUT_MS),
  };

  /** The caller's authority on an open board, read again after it changed. */
  private reloadAuthority(boardId: string): void {
    if (!this.online) return;
    if (
      !this.current.tacticalBoards.has(boardId) &&
      !this.current.authority.has(boardId)
    )
      return;
    void this.loadAuthority(boardId).catch(() => null);
  }

  private onTacticalEvent(event: unknown): void {
    if (!isObject(event) || typeof event.boardId !== "string") return;
    if (!Number.isSafeInteger(event.seq)) {
      this.drop("event");
      return;
    }
    const boardId = event.boardId;
    const heard: Heard = {
      event: event as unknown as TacticalEvent,
      counted: false,
    };
    // Heard even before the first copy is in: its answer may be older.
    const reload = this.reloading.get(boardId);
    if (reload) {
      if (reload.heard.length >= HELD_EVENTS) reload.heard.shift();
      reload.heard.push(heard);
    }
    const s = this.current.tacticalBoards.get(boardId);
    if (!s) return;
    const outcome = applyTacticalEvent(s, heard.event, this.drop);
    if (outcome.kind === "applied") {
      heard.counted = true;
      this.set({
        tacticalBoards: put(
          this.current.tacticalBoards,
          boardId,
          outcome.snapshot,
        ),
      });
      // Mission assignments scope the caller's capabilities.
      if (outcome.snapshot.assignments !== s.assignments)
        this.reloadAuthority(boardId);
    } else if (outcome.kind === "gap" && !reload) {
      this.resyncAfterGap(boardId);
    }
  }

  /**
   * A ping, callout or broadcast shown for `ms`. Each board keeps at most
   * LIMITS.shortLived of a kind (the oldest go first), and one timer per
   * board and kind removes whatever is due, so a burst of thousands costs a
   * bounded list and one removal pass, not a copy and a timer per item.
   */
  private keepFor(kind: ShortLived, payload: unknown, ms: number): void {
    const item = SHORT_LIVED_READERS[kind](payload);
    if (!item || item.boardId === "") {
      this.drop(kind);
      return;
    }
    const boardId = item.boardId as string;
    const lists = this.current[kind] as ReadonlyMap<string, Obj[]>;
    let list = lists.get(boardId) ?? [];
    // One callout per unit: a new one takes the place of the last.
    if (kind === "tacticalCallouts")
      list = list.filter((c) => c.unitId !== item.unitId);
    const start = Math.max(0, list.length + 1 - LIMITS.shortLived);
    const next = list.slice(start);
    next.push(item);
    this.expiresAt.set(item, this.hooks.now() + ms);
    this.set({ [kind]: put(lists, boardId, next) });
    this.expireLater(kind, boardId);
  }

  private expireLater(kind: ShortLived, boardId: string): void {
    const key = `${kind}\n${boardId}`;
    if (this.expiring.has(key)) return;
    const list = (this.current[kind] as ReadonlyMap<string, Obj[]>).get(
      boardId,
    );
    if (!list || list.length === 0) return;
    let due = Infinity;
    for (const x of list) due = Math.min(due, this.expiresAt.get(x) ?? 0);
    this.expiring.add(key);
    this.hooks.timers.setTimeout(
      () => {
        this.expiring.delete(key);
        const now = this.hooks.now();
        const lists = this.current[kind] as ReadonlyMap<string, Obj[]>;
        const rest = lists.get(boardId) ?? [];
        const kept = rest.filter((x) => (this.expiresAt.get(x) ?? 0) > now);
        if (kept.length !== rest.length)
          this.set({ [kind]: put(lists, boardId, kept) });
        this.expireLater(kind, boardId);
      },
      Math.max(0, due - this.hooks.now()),
    );
  }
}

function emptyRead(kind: "list" | "null" | "auditPage", params: Obj | null) {
  if (kind === "list") return [];
  if (kind === "null") return null;
  return {
    events: [],
    skippedCorrupt: 0,
    nextAfter: typeof params?.after === "number" ? params.after : 0,
    exhausted: true,
  } satisfies AuditLogPage;
}

function takeRead(
  kind: "list" | "null" | "auditPage",
  answer: unknown,
  empty: unknown,
): unknown {
  if (kind === "list")
    return Array.isArray(answer) ? answer.filter(isObject) : empty;
  if (kind === "null") return isObject(answer) ? answer : null;
  if (!isObject(answer)) return empty;
  return {
    events: Array.isArray(answer.events) ? answer.events.filter(isObject) : [],
    skippedCorrupt:
      typeof answer.skippedCorrupt === "number" ? answer.skippedCorrupt : 0,
    nextAfter:
      typeof answer.nextAfter === "number"
        ? answer.nextAfter
        : (empty as AuditLogPage).nextAfter,
    exhausted: answer.exhausted === true,
  };
}
