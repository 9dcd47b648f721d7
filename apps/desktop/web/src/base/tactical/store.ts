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
import { applyTacticalEvent } from "./reducer";

type Obj = Record<string, unknown>;

const isObject = (v: unknown): v is Obj =>
  typeof v === "object" && v !== null && !Array.isArray(v);

export const OFFLINE_MESSAGE = "offline — change not sent";

/** How long the short-lived items stay on the board. */
export const PING_MS = 8000;
export const BROADCAST_MS = 7000;
export const CALLOUT_MS = 10000;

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
   * Boards whose reload is under way, with the events that arrived ahead of
   * the copy meanwhile: several socket frames can be handled before the
   * reload's answer is, so such an event may be newer than that answer and
   * is tried again on top of it rather than costing another reload.
   */
  private readonly resyncing = new Map<string, TacticalEvent[]>();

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

  tacticalBoard(boardId: string): TacticalSnapshot | null {
    return this.current.tacticalBoards.get(boardId) ?? null;
  }

  // ---- loading --------------------------------------------------------------

  async loadTacticalBoard(boardId: string): Promise<TacticalSnapshot | null> {
    if (!this.online) return null;
    let snapshot: TacticalSnapshot | null;
    try {
      snapshot = normalizeSnapshot(
        await this.tacRequest(fullMethod("snapshot"), { boardId }),
      );
    } catch {
      return null;
    }
    if (!snapshot) return null;
    this.set({
      tacticalBoards: put(this.current.tacticalBoards, boardId, snapshot),
    });
    void this.refetchWorkingStrokes(boardId);
    return snapshot;
  }

  async resyncTactical(boardId: string): Promise<void> {
    if (!this.online || this.resyncing.has(boardId)) return;
    this.resyncing.set(boardId, []);
    try {
      const snapshot = normalizeSnapshot(
        await this.tacRequest(fullMethod("resync"), { boardId }),
      );
      if (!snapshot) return;
      this.set({
        tacticalBoards: put(this.current.tacticalBoards, boardId, snapshot),
      });
      void this.refetchWorkingStrokes(boardId);
    } catch (error) {
      if (isObject(error) && error.code === 404) this.forgetBoard(boardId);
    } finally {
      const held = this.resyncing.get(boardId) ?? [];
      this.resyncing.delete(boardId);
      for (const event of held.sort((a, b) => a.seq - b.seq))
        this.onTacticalEvent(event);
    }
  }

  async refetchWorkingStrokes(boardId: string): Promise<void> {
    if (!this.online) return;
    try {
      const answer = await this.tacRequest(fullMethod("workingStrokes"), {
        boardId,
      });
      const list = Array.isArray(answer)
        ? (answer.filter(isObject) as WorkingStroke[])
        : [];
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

  /** A fresh session: every open board may have missed changes. */
  open(): void {
    for (const boardId of this.current.tacticalBoards.keys())
      void this.resyncTactical(boardId);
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
    const answer = (await this.send("myAuthority", {
      boardId,
    })) as TacticalAuthority | null;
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

  private onTacticalEvent(event: unknown): void {
    if (!isObject(event) || typeof event.boardId !== "string") return;
    if (typeof event.seq !== "number") return;
    const s = this.current.tacticalBoards.get(event.boardId);
    if (!s) return;
    const outcome = applyTacticalEvent(s, event as unknown as TacticalEvent);
    if (outcome.kind === "applied")
      this.set({
        tacticalBoards: put(
          this.current.tacticalBoards,
          event.boardId,
          outcome.snapshot,
        ),
      });
    else if (outcome.kind === "gap") {
      const held = this.resyncing.get(event.boardId);
      if (held) held.push(event as unknown as TacticalEvent);
      else void this.resyncTactical(event.boardId);
    }
  }

  private keepFor(kind: ShortLived, item: unknown, ms: number): void {
    if (!isObject(item) || typeof item.boardId !== "string") return;
    const boardId = item.boardId;
    const lists = this.current[kind] as ReadonlyMap<string, Obj[]>;
    let list = lists.get(boardId) ?? [];
    // One callout per unit: a new one takes the place of the last.
    if (kind === "tacticalCallouts")
      list = list.filter((c) => c.unitId !== item.unitId);
    this.set({ [kind]: put(lists, boardId, [...list, item]) });
    this.hooks.timers.setTimeout(() => {
      const now = this.current[kind] as ReadonlyMap<string, Obj[]>;
      const rest = now.get(boardId) ?? [];
      if (!rest.includes(item)) return;
      this.set({
        [kind]: put(
          now,
          boardId,
          rest.filter((x) => x !== item),
        ),
      });
    }, ms);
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
