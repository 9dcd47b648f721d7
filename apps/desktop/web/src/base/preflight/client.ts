/**
 * Readiness evaluations for one connection, cached per operation: one
 * evaluation of an operation at a time (a request during one is served by
 * one more afterwards), and bursts of change events re-evaluate every cached
 * operation once, shortly after the first.
 */
import { defineArea } from "../server/area";
import type { TimerId } from "../env";
import {
  AreaStore,
  type EventHandlers,
  type RequestHooks,
} from "../server/domain";
import { offlineError, toOpsError } from "../server/errors";
import {
  type CrewMatch,
  type MatchQuery,
  type PreflightResult,
  type PreflightRun,
  type QualificationRequirement,
  type WhatIfPlan,
  emptyResult,
  matchFrom,
  resultFrom,
  runsFrom,
} from "./model";

export const PREFLIGHT_REFRESH_DELAY_MS = 300;

type Obj = Record<string, unknown>;

export class PreflightClient extends AreaStore {
  readonly results = new Map<string, PreflightResult>();
  readonly errors = new Map<string, string>();
  readonly loading = new Set<string>();
  policy: Obj | null = null;
  private readonly flights = new Map<string, Promise<PreflightResult | null>>();
  private readonly again = new Set<string>();
  private timer: TimerId | null = null;
  private generation = 0;

  constructor(hooks: RequestHooks) {
    super(hooks);
  }

  /** Readiness follows the operations and the schedule. */
  readonly events: EventHandlers = {
    opsEvent: () => this.invalidate(),
    scheduleEvent: () => this.invalidate(),
    preflightChanged: (p) =>
      this.invalidate(typeof p.operationId === "string" ? p.operationId : null),
  };

  result(operationId: string): PreflightResult {
    return this.results.get(operationId) ?? emptyResult(operationId);
  }

  has(operationId: string): boolean {
    return this.results.has(operationId);
  }

  evaluate(operationId: string): Promise<PreflightResult | null> {
    const flight = this.flights.get(operationId);
    if (flight) {
      this.again.add(operationId);
      return flight;
    }
    if (!this.hooks.isOnline())
      return Promise.resolve(this.results.get(operationId) ?? null);
    const generation = this.generation;
    this.loading.add(operationId);
    this.hooks.emit();
    const run = (async () => {
      try {
        const answer = await this.hooks.request("preflight.evaluate", {
          operationId,
        });
        const next = resultFrom(answer);
        if (next && generation === this.generation) {
          this.results.set(operationId, next);
          this.errors.delete(operationId);
        }
      } catch (failure) {
        if (generation === this.generation)
          this.errors.set(operationId, toOpsError(failure).message);
      }
      if (generation !== this.generation) return null;
      this.flights.delete(operationId);
      this.loading.delete(operationId);
      this.hooks.emit();
      if (this.again.delete(operationId)) void this.evaluate(operationId);
      return this.results.get(operationId) ?? null;
    })();
    this.flights.set(operationId, run);
    return run;
  }

  /**
   * Re-evaluates every cached operation 300 ms after the first of a burst.
   * An operation named here that was never evaluated is left alone.
   */
  invalidate(operationId?: string | null): void {
    if (operationId && !this.results.has(operationId)) return;
    if (this.timer !== null) return;
    this.timer = this.hooks.timers.setTimeout(() => {
      this.timer = null;
      for (const id of [...this.results.keys()]) void this.evaluate(id);
    }, PREFLIGHT_REFRESH_DELAY_MS);
  }

  private async call(method: string, params: unknown): Promise<unknown> {
    if (!this.hooks.isOnline()) throw offlineError();
    try {
      return await this.hooks.request(method, params);
    } catch (failure) {
      throw toOpsError(failure);
    }
  }

  /** The plan evaluated on a copy; nothing is cached. */
  async whatIf(
    operationId: string,
    plan: WhatIfPlan,
  ): Promise<PreflightResult> {
    const answer = await this.call("preflight.evaluate", {
      operationId,
      scenario: plan,
    });
    return resultFrom(answer) ?? emptyResult(operationId);
  }

  async snapshot(operationId: string): Promise<unknown> {
    const answer = await this.call("preflight.snapshot", { operationId });
    void this.evaluate(operationId);
    return answer;
  }

  async runs(operationId: string): Promise<PreflightRun[]> {
    return runsFrom(await this.call("preflight.runs", { operationId }));
  }

  async run(operationId: string, version: number): Promise<PreflightResult> {
    const answer = await this.call("preflight.run", { operationId, version });
    return resultFrom(answer) ?? emptyResult(operationId);
  }

  overrides(operationId: string): Promise<unknown> {
    return this.call("preflight.overrides", { operationId });
  }

  private async thenEvaluate(
    operationId: string,
    method: string,
    params: Obj,
  ): Promise<unknown> {
    const answer = await this.call(method, params);
    void this.evaluate(operationId);
    return answer;
  }

  setRequirement(operationId: string, r: QualificationRequirement) {
    return this.thenEvaluate(operationId, "preflight.requirement.set", {
      operationId,
      id: r.id,
      unitId: r.unitId,
      scope: r.scope,
      station: r.station,
      qualificationId: r.qualificationId,
      minCount: r.minCount,
    });
  }

  removeRequirement(operationId: string, id: string) {
    return this.thenEvaluate(operationId, "preflight.requirement.remove", {
      operationId,
      id,
    });
  }

  setOverride(operationId: string, findingId: string, reason: string) {
    return this.thenEvaluate(operationId, "preflight.override.set", {
      operationId,
      findingId,
      reason,
    });
  }

  revokeOverride(operationId: string, findingId: string) {
    return this.thenEvaluate(operationId, "preflight.override.revoke", {
      operationId,
      findingId,
    });
  }

  async loadPolicy(): Promise<Obj | null> {
    const answer = await this.call("preflight.policy.get", null);
    this.policy =
      typeof answer === "object" && answer !== null ? (answer as Obj) : null;
    return this.policy;
  }

  async setPolicy(changes: Obj): Promise<Obj | null> {
    const answer = await this.call("preflight.policy.set", {
      ...(this.policy ?? {}),
      ...changes,
    });
    this.policy =
      typeof answer === "object" && answer !== null ? (answer as Obj) : null;
    return this.policy;
  }

  async match(q: MatchQuery): Promise<CrewMatch> {
    return matchFrom(
      await this.call("preflight.match", {
        operationId: q.operationId,
        unitId: q.unitId ?? "",
        role: q.role ?? "",
        eventAssetId: q.eventAssetId ?? "",
        station: q.station ?? "",
        limit: q.limit ?? 0,
      }),
    );
  }

  feedback(accepted: boolean): Promise<unknown> {
    return this.call("preflight.match.feedback", { accepted });
  }

  reset(): void {
    if (this.timer !== null) this.hooks.timers.clearTimeout(this.timer);
    this.timer = null;
    this.results.clear();
    this.errors.clear();
    this.loading.clear();
    this.flights.clear();
    this.again.clear();
    this.policy = null;
    this.generation += 1;
    this.hooks.emit();
  }
}

export const preflightArea = defineArea({
  name: "preflight",
  create: (c) => c.add(new PreflightClient(c.hooks)),
});
