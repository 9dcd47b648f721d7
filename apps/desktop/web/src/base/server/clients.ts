/**
 * The per-area clients the connection owns. Each area's own screens add
 * their reducers and writes; here is what the connection itself relies on:
 * loading, events, invalidation, presses and the guarded writes.
 */
import { Signal } from "../store";
import {
  AreaStore,
  DomainClient,
  type EventHandlers,
  type RequestHooks,
  type SeqEvent,
  isList,
  isObject,
} from "./domain";
import { OpsError, offlineError, toOpsError } from "./errors";
import { parsePositionRow } from "../parse/positions";
import { list } from "../records";

type Obj = Record<string, unknown>;

/** The loose numbered snapshot of the areas that keep one. */
export interface OpsSnapshot {
  seq: number;
  [list: string]: unknown;
}

export class KnowledgeClient extends DomainClient<Obj | null> {
  protected override readonly loadsAtOpen = true;
  constructor(hooks: RequestHooks) {
    super(hooks, () => null);
  }
  readonly events: EventHandlers = {
    knowledgeChanged: () => void this.load(),
  };
  protected fetch() {
    return this.hooks.request("knowledge.list", null);
  }
  protected accept(answer: unknown): Obj | null {
    return isObject(answer) && isList(answer.docs) ? answer : null;
  }
  /** Writes reload the list. */
  async write(method: string, params: unknown): Promise<unknown> {
    const result = await this.call(method, params);
    void this.load();
    return result;
  }
  /** The user's new acknowledgement takes the place of their earlier one. */
  async acknowledge(id: string): Promise<unknown> {
    const ack = await this.call("knowledge.ack", { id });
    if (isObject(ack) && this.data && isList(this.data.acks)) {
      const kept = this.data.acks.filter(
        (a) =>
          !isObject(a) ||
          a.docId !== ack.docId ||
          a.accountId !== ack.accountId,
      );
      this.data = { ...this.data, acks: [...kept, ack] };
      this.hooks.emit();
    }
    return ack;
  }
}

export interface TrainingData {
  state: Obj | null;
  reminders: Obj[];
}

export class TrainingClient extends DomainClient<TrainingData> {
  protected override readonly again = true;
  protected override readonly loadsAtOpen = true;
  constructor(hooks: RequestHooks) {
    super(hooks, () => ({ state: null, reminders: [] }));
  }
  readonly events: EventHandlers = {
    // A debrief can complete a training step.
    debriefChanged: () => {
      if (this.loaded) void this.load();
    },
    trainingChanged: () => void this.load(),
    trainingReminder: (p) => this.addReminder(p.reminder),
  };
  protected fetch() {
    return Promise.all([
      this.hooks.request("training.state", null),
      this.hooks.request("training.reminders", null),
    ]);
  }
  protected accept(answer: unknown): TrainingData | null {
    const [state, reminders] = answer as [unknown, unknown];
    if (!isObject(state) || !isList(state.tracks)) return null;
    return {
      state,
      reminders: isList(reminders) ? (reminders.filter(isObject) as Obj[]) : [],
    };
  }
  addReminder(reminder: unknown): void {
    if (!isObject(reminder)) return;
    if (this.data.reminders.some((r) => r.id === reminder.id)) return;
    this.data = { ...this.data, reminders: [...this.data.reminders, reminder] };
    this.hooks.emit();
  }
}

export class AnalyticsClient extends AreaStore {
  /** The last policy read or written, kept until the connection resets. */
  policy: unknown = null;
  async call(method: string, params: unknown): Promise<unknown> {
    if (!this.hooks.isOnline()) throw offlineError();
    try {
      return await this.hooks.request(method, params);
    } catch (error) {
      throw toOpsError(error);
    }
  }
  keepPolicy(policy: unknown): void {
    if (!isObject(policy)) return;
    this.policy = policy;
    this.hooks.emit();
  }
  reset(): void {
    this.policy = null;
    this.hooks.emit();
  }
}

export class PacksClient extends DomainClient<unknown[]> {
  constructor(hooks: RequestHooks) {
    super(hooks, () => []);
  }
  readonly events: EventHandlers = {
    packsChanged: () => {
      if (this.loaded) void this.load();
    },
  };
  protected fetch() {
    return this.hooks.request("packs.installs", null);
  }
  protected accept(answer: unknown): unknown[] | null {
    return isList(answer) ? answer : null;
  }
}

export interface AutomationNotice {
  ruleId: string;
  executionId: string;
  operationId: string;
  text: string;
  trigger: string;
  at: string;
}

export class AutomationClient extends DomainClient<Obj | null> {
  notices: AutomationNotice[] = [];
  constructor(hooks: RequestHooks) {
    super(hooks, () => null);
  }
  readonly events: EventHandlers = {
    automationChanged: () => {
      if (this.loaded) void this.load();
    },
    automationNotice: (p) => this.addNotice(p),
  };
  protected fetch() {
    return this.hooks.request("automation.state", null);
  }
  protected accept(answer: unknown): Obj | null {
    return isObject(answer) && isList(answer.rules) ? answer : null;
  }
  addNotice(payload: Obj): void {
    const text = (k: string) =>
      typeof payload[k] === "string" ? (payload[k] as string) : "";
    const executionId = text("executionId");
    if (!executionId || this.notices.some((n) => n.executionId === executionId))
      return;
    this.notices = [
      ...this.notices,
      {
        ruleId: text("ruleId"),
        executionId,
        operationId: text("operationId"),
        text: text("text"),
        trigger: text("trigger"),
        at: text("at"),
      },
    ];
    this.hooks.emit();
  }
  override reset(): void {
    this.notices = [];
    super.reset();
  }
}

export interface CatalogData {
  patches: unknown[];
  providers: unknown[];
}

export class CatalogClient extends DomainClient<CatalogData> {
  protected override readonly resetEmits = false;
  version = 0;
  syncNotices: Obj[] = [];
  /** The patch the catalogue shows; empty text is the default patch. */
  selectedPatch = "";
  constructor(hooks: RequestHooks) {
    super(hooks, () => ({ patches: [], providers: [] }));
  }
  readonly events: EventHandlers = {
    catalogChanged: () => this.changed(),
    catalogSync: (p) => this.syncNotice(p),
  };
  /** The server answers a new default patch with every patch. */
  takePatches(patches: unknown[]): void {
    this.data = { ...this.data, patches };
    this.changed();
  }
  selectPatch(code: string): void {
    this.selectedPatch = code;
    this.version += 1;
    this.hooks.emit();
  }
  override reset(): void {
    this.selectedPatch = "";
    super.reset();
  }
  protected fetch() {
    return Promise.all([
      this.hooks.request("catalog.patches", null),
      this.hooks.request("catalog.providers", null),
    ]);
  }
  protected accept(answer: unknown): CatalogData | null {
    const [patches, providers] = answer as [unknown, unknown];
    return {
      patches: isList(patches) ? patches : this.data.patches,
      providers: isList(providers) ? providers : this.data.providers,
    };
  }
  changed(): void {
    this.version += 1;
    if (this.loaded) void this.load();
    this.hooks.emit();
  }
  syncNotice(payload: Obj): void {
    const text = (k: string) =>
      typeof payload[k] === "string" ? (payload[k] as string) : "";
    if (!text("runId")) return;
    this.version += 1;
    this.syncNotices = [
      ...this.syncNotices,
      {
        runId: text("runId"),
        providerId: text("providerId"),
        state: text("state"),
        snapshotId: text("snapshotId"),
        error: text("error"),
      },
    ];
    this.hooks.emit();
  }
}

export class PositionsClient extends AreaStore {
  readonly rows = new Map<string, unknown[]>();
  readonly withdrawn = new Set<string>();
  /** Per operation: the user's own share, the server clock's lead and the last listing failure. */
  readonly statuses = new Map<string, unknown>();
  readonly offsets = new Map<string, number>();
  readonly failures = new Map<string, string>();
  private readonly generations = new Map<string, number>();
  /** Every pushed position change, as the server sent it. */
  readonly updates = new Signal<unknown>();

  readonly events: EventHandlers = {
    positionUpdate: (p) => {
      this.update(p.update);
      this.updates.emit(p.update);
    },
  };

  async list(operationId: string): Promise<unknown[]> {
    const generation = (this.generations.get(operationId) ?? 0) + 1;
    this.generations.set(operationId, generation);
    let answer: unknown;
    try {
      answer = await this.hooks.request("position.list", { operationId });
    } catch (error) {
      const failure = toOpsError(error);
      if (failure.code !== 409) this.failures.set(operationId, failure.message);
      if (failure.code === 403 || failure.code === 404) {
        this.withdrawn.add(operationId);
        this.rows.delete(operationId);
        this.hooks.emit();
      }
      throw failure;
    }
    if (this.generations.get(operationId) !== generation)
      throw new OpsError(409, "position.list superseded");
    const rows = this.readRows(
      isList(answer) ? answer : isObject(answer) ? answer.rows : [],
    );
    this.withdrawn.delete(operationId);
    this.failures.delete(operationId);
    if (isObject(answer)) {
      this.statuses.set(operationId, answer.status);
      if (typeof answer.serverNowMs === "number")
        this.offsets.set(operationId, answer.serverNowMs - Date.now());
    }
    this.rows.set(operationId, rows);
    this.hooks.emit();
    return rows;
  }

  /**
   * A pushed change of a followed operation: "upsert" adds or replaces the
   * member's row, "remove" drops it; any other kind (the server lost track,
   * rows expired) is answered by listing the operation again.
   */
  update(update: unknown): void {
    if (!isObject(update) || typeof update.operationId !== "string") return;
    const operationId = update.operationId;
    const rows = this.rows.get(operationId);
    if (!rows) return;
    const accountOf = (r: unknown) =>
      isObject(r) && typeof r.accountId === "string" ? r.accountId : null;
    if (update.kind === "upsert") {
      const [row] = this.readRows([update.row]);
      if (
        !row ||
        (row.operationId !== undefined && row.operationId !== operationId)
      )
        return;
      const who = row.accountId;
      this.rows.set(operationId, [
        ...rows.filter((r) => accountOf(r) !== who),
        row,
      ]);
      this.hooks.emit();
      return;
    }
    if (update.kind === "remove") {
      const who =
        typeof update.accountId === "string"
          ? update.accountId
          : accountOf(update.row);
      const kept = rows.filter((r) => who === null || accountOf(r) !== who);
      if (kept.length === rows.length) return;
      this.rows.set(operationId, kept);
      this.hooks.emit();
      return;
    }
    // The list answer (or its failure) updates the rows and tells the views.
    this.list(operationId).catch(() => {});
  }

  private readRows(v: unknown): Obj[] {
    const rows = list(v, parsePositionRow);
    if (isList(v)) this.hooks.dropped?.("position", v.length - rows.length);
    return rows;
  }

  reset(): void {
    this.rows.clear();
    this.withdrawn.clear();
    for (const id of this.generations.keys())
      this.generations.set(id, (this.generations.get(id) ?? 0) + 1);
    this.hooks.emit();
  }
}

/** The writes that carry the target's revision and an idempotency key. */
export const GUARDED_METHODS: ReadonlySet<string> = new Set([
  "ops.order.receipt",
  "ops.order.setStatus",
  "ops.logistics.transfer.setStatus",
  "ops.logistics.transfer.update",
  "ops.request.setStatus",
  "ops.logistics.request.setStatus",
  "ops.logistics.request.decide",
  "ops.participation.set",
  "ops.mission.setProgress",
  "ops.mission.setStatus",
]);

export interface OfferedAction {
  id: string;
  expectedRevision?: number;
  rpc: { method: string; params?: Obj };
  [key: string]: unknown;
}

export interface ActionTarget {
  operationId?: string;
  targetType?: string;
  targetId?: string;
}

/** Random UUID without hyphens, from the hooks' random source. */
function nonce(random: () => number): string {
  let out = "";
  for (let i = 0; i < 32; i++) out += Math.floor(random() * 16).toString(16);
  return out;
}

export interface ActionList {
  actions: OfferedAction[];
  /** The snapshot sequence the list was made at; 0 until one arrives. */
  opsSeq: number;
}

export class ActionsClient extends DomainClient<ActionList> {
  protected override readonly resetEmits = false;
  pending: string | null = null;
  target: ActionTarget = {};
  private presses = 0;
  private readonly nonce: string;

  constructor(
    hooks: RequestHooks,
    private readonly source = "app",
  ) {
    super(hooks, () => ({ actions: [], opsSeq: 0 }));
    this.nonce = nonce(hooks.random);
  }

  readonly events: EventHandlers = {
    actionsChanged: () => this.changed(),
  };

  protected fetch() {
    return this.hooks.request("actions.available", {
      operationId: this.target.operationId ?? "",
      targetType: this.target.targetType ?? "",
      targetId: this.target.targetId ?? "",
    });
  }

  protected accept(answer: unknown) {
    return isObject(answer) && isList(answer.actions)
      ? {
          actions: answer.actions as OfferedAction[],
          opsSeq: typeof answer.opsSeq === "number" ? answer.opsSeq : 0,
        }
      : null;
  }

  changed(): void {
    if (this.loaded) void this.load();
  }

  /** The key of one press: action id, "@" revision, "#" nonce "." counter. */
  keyFor(action: OfferedAction): string {
    this.presses += 1;
    return `${action.id}@${action.expectedRevision}#${this.nonce}.${this.presses}`;
  }

  async press(action: OfferedAction): Promise<unknown> {
    if (!this.hooks.isOnline()) throw offlineError();
    const method = action.rpc.method;
    const params: Obj = { ...(action.rpc.params ?? {}) };
    if (GUARDED_METHODS.has(method))
      params.expectedRevision = action.expectedRevision;
    params.idempotencyKey = this.keyFor(action);
    if (method === "ops.request.create") params.source = this.source;
    this.pending = action.id;
    this.hooks.emit();
    try {
      return await this.hooks.request(method, params);
    } catch (error) {
      const failure = toOpsError(error);
      if (failure.code === 409) void this.load();
      throw failure;
    } finally {
      this.pending = null;
      this.hooks.emit();
    }
  }
}

export type { SeqEvent };
