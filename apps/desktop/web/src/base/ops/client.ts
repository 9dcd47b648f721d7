/**
 * The pages' copy of the operations state for one connection: loaded whole,
 * kept current by the numbered "opsEvent" stream, reloaded on a gap, and the
 * one path every operations write takes.
 */
import { defineArea } from "../server/area";
import {
  type EventHandlers,
  type RequestHooks,
  type SeqEvent,
  SequencedClient,
  isObject,
} from "../server/domain";
import { GUARDED_METHODS } from "../server/clients";
import { GroupIndex, IdIndex } from "../server/recordIndex";
import { newIdempotencyKey } from "../server/errors";
import { type OpsEvent, reduceOps } from "./reducer";
import {
  type CommsGroup,
  type EventAsset,
  type Operation,
  type Obj,
  type OpsList,
  type OpsSnapshot,
  type Participation,
  type TacticalRequest,
  type Unit,
  emptySnapshot,
  snapshotFrom,
} from "./snapshot";

/** Where a guarded write's record lives, when found by its id. */
const TARGET_LIST: Readonly<Record<string, OpsList>> = {
  "ops.order.receipt": "orders",
  "ops.order.setStatus": "orders",
  "ops.logistics.transfer.setStatus": "transfers",
  "ops.logistics.transfer.update": "transfers",
  "ops.request.setStatus": "requests",
  "ops.logistics.request.setStatus": "logRequests",
  "ops.logistics.request.decide": "logRequests",
  "ops.mission.setProgress": "missions",
  "ops.mission.setStatus": "missions",
};

export interface GuardedOptions {
  /** The record the write changes, when not the method's usual one. */
  target?: { list: string; id: string };
  expectedRevision?: number;
  /** A caller retrying a write passes its earlier key. */
  idempotencyKey?: string;
}

export class OpsClient extends SequencedClient<OpsSnapshot> {
  /** Successful loads so far; views re-derive what they keep when it moves. */
  generation = 0;
  /** The highest seq dropped while behind; a load that stays below it loads again. */
  private behind = 0;
  private catchingUp: Promise<void> | null = null;
  private readonly operationsById = new IdIndex<Operation>();
  private readonly unitsByOperation = new GroupIndex<Unit>(
    (u) => u.operationId,
  );
  private readonly participationsByOperation = new GroupIndex<Participation>(
    (p) => p.operationId,
  );

  protected override readonly loadsAtOpen = true;

  constructor(hooks: RequestHooks) {
    super(hooks, emptySnapshot);
  }

  readonly events: EventHandlers = {
    opsEvent: (p) => this.onEvent(p.event),
  };

  protected fetch() {
    return this.hooks.request("ops.snapshot", null);
  }

  protected accept(answer: unknown): OpsSnapshot | null {
    const next = snapshotFrom(answer, (list, count) =>
      this.hooks.dropped?.(`ops ${list}`, count),
    );
    // Events applied while the load ran may have moved past the answer;
    // an older answer would put the snapshot back in time.
    if (next === null || (this.loaded && next.seq < this.data.seq)) return null;
    this.generation += 1;
    return next;
  }

  protected apply(data: OpsSnapshot, event: SeqEvent): OpsSnapshot {
    return reduceOps(data, event as unknown as OpsEvent);
  }

  override onEvent(event: unknown): void {
    if (!this.loaded || !isObject(event) || typeof event.seq !== "number")
      return;
    if (event.seq > this.data.seq + 1) this.catchUp(event.seq);
    else super.onEvent(event);
  }

  /**
   * A gap: the event is dropped and the snapshot loaded again. An event
   * dropped while that load runs may be newer than its answer; then one more
   * load follows, so no change is lost.
   */
  private catchUp(seq: number): void {
    this.behind = Math.max(this.behind, seq);
    if (this.catchingUp) return;
    const run = (async () => {
      await this.load();
      if (this.loadError === null && this.behind > this.data.seq)
        await this.load();
    })().finally(() => {
      if (this.catchingUp === run) {
        this.catchingUp = null;
        this.behind = 0;
      }
    });
    this.catchingUp = run;
  }

  override reset(): void {
    this.behind = 0;
    this.catchingUp = null;
    super.reset();
  }

  // ---- look-ups ----------------------------------------------------------

  operation(id: string): Operation | undefined {
    return this.operationsById.of(this.data.operations).get(id);
  }
  mission(id: string) {
    return this.data.missions.find((m) => m.id === id);
  }
  participation(operationId: string, accountId: string) {
    return this.participationsOf(operationId).find(
      (p) => p.accountId === accountId,
    );
  }
  /** The same list while the operation's units do not change. */
  unitsOf(operationId: string): readonly Unit[] {
    return this.unitsByOperation.group(this.data.units, operationId);
  }
  /** The same list while the operation's participations do not change. */
  participationsOf(operationId: string): readonly Participation[] {
    return this.participationsByOperation.group(
      this.data.participations,
      operationId,
    );
  }
  eventAssetsOf(operationId: string): EventAsset[] {
    return this.data.eventAssets.filter((r) => r.operationId === operationId);
  }
  ordersOf(operationId: string): Obj[] {
    return this.data.orders.filter((r) => r.operationId === operationId);
  }
  requestsOf(operationId: string): TacticalRequest[] {
    return this.data.requests.filter((r) => r.operationId === operationId);
  }
  commsGroupsOf(operationId: string): CommsGroup[] {
    return this.data.commsGroups.filter((r) => r.operationId === operationId);
  }

  // ---- writes ------------------------------------------------------------

  /** The revision the local snapshot holds for a record; 0 when it is not there. */
  revisionOf(list: string, id: string): number {
    const rows = (this.data as unknown as Record<string, unknown>)[list];
    if (!Array.isArray(rows)) return 0;
    const row = rows.find((r) => isObject(r) && r.id === id) as Obj | undefined;
    return typeof row?.revision === "number" ? row.revision : 0;
  }

  /** The revision a guarded write expects when the caller names none. */
  private expectedRevisionFor(
    method: string,
    params: Obj,
    target: GuardedOptions["target"],
  ): number {
    if (target) return this.revisionOf(target.list, target.id);
    if (method === "ops.participation.set") {
      const accountId =
        typeof params.accountId === "string"
          ? params.accountId
          : this.hooks.selfId();
      return (
        this.participation(String(params.operationId), accountId)?.revision ?? 0
      );
    }
    const list = TARGET_LIST[method];
    return list ? this.revisionOf(list, String(params.id)) : 0;
  }

  /** A write guarded by the record's revision and made safe to resend by its key. */
  guarded(method: string, params: Obj, options: GuardedOptions = {}) {
    const expectedRevision =
      options.expectedRevision ??
      this.expectedRevisionFor(method, params, options.target);
    const idempotencyKey =
      options.idempotencyKey ??
      newIdempotencyKey(method, this.hooks.now(), this.hooks.random);
    return this.call(method, { ...params, expectedRevision, idempotencyKey });
  }

  /** Any operations write: guarded ones get their revision and key. */
  write(method: string, params: Obj, options?: GuardedOptions) {
    return GUARDED_METHODS.has(method)
      ? this.guarded(method, params, options)
      : this.call(method, params);
  }

  createRequest(params: Obj, idempotencyKey?: string) {
    return this.call("ops.request.create", {
      ...params,
      idempotencyKey:
        idempotencyKey ??
        newIdempotencyKey(
          "ops.request.create",
          this.hooks.now(),
          this.hooks.random,
        ),
    });
  }
}

// Operations tell the views that draw them and the whole connection, not the shell.
export const opsArea = defineArea({
  name: "ops",
  create: (c) => c.add(new OpsClient(c.quiet)),
});
