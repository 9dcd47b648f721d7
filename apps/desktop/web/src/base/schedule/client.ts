/**
 * The pages' copy of the schedule for one connection: loaded whole, kept
 * current by the numbered "scheduleEvent" stream, reloaded on a gap, and the
 * path of every schedule write.
 */
import { defineArea } from "../server/area";
import {
  type EventHandlers,
  type RequestHooks,
  type SeqEvent,
  SequencedClient,
} from "../server/domain";
import { type ScheduleEvent, reduceSchedule } from "./reducer";
import {
  type Obj,
  type ScheduleSnapshot,
  emptySchedule,
  scheduleFrom,
  staffingFrom,
} from "./snapshot";

export class ScheduleClient extends SequencedClient<ScheduleSnapshot> {
  protected override readonly loadsAtOpen = true;

  constructor(hooks: RequestHooks) {
    super(hooks, emptySchedule);
  }

  readonly events: EventHandlers = {
    scheduleEvent: (p) => this.onEvent(p.event),
  };

  protected fetch() {
    return this.hooks.request("schedule.snapshot", null);
  }

  protected accept(answer: unknown): ScheduleSnapshot | null {
    return scheduleFrom(answer);
  }

  protected apply(data: ScheduleSnapshot, event: SeqEvent): ScheduleSnapshot {
    return reduceSchedule(data, event as unknown as ScheduleEvent);
  }

  // ---- look-ups ----------------------------------------------------------

  seriesOf(id: string) {
    return this.data.series.find((s) => s.id === id);
  }
  occurrenceOfOperation(operationId: string) {
    if (!operationId) return undefined;
    return this.data.occurrences.find((o) => o.operationId === operationId);
  }
  myAvailability(accountId: string) {
    return this.data.availability.filter((r) => r.accountId === accountId);
  }
  waitlistFor(operationId: string) {
    return this.data.waitlist
      .filter((w) => w.operationId === operationId && w.status === "waiting")
      .sort((a, b) => a.position - b.position);
  }

  // ---- writes ------------------------------------------------------------

  setAvailability(rule: Obj) {
    return this.call("schedule.availability.set", rule);
  }
  removeAvailability(id: string) {
    return this.call("schedule.availability.remove", { id });
  }
  createSeries(fields: Obj) {
    return this.call("schedule.series.create", fields);
  }
  updateSeries(
    id: string,
    scope: "series" | "future",
    fromLocalDate: string,
    fields: Obj,
  ) {
    return this.call("schedule.series.update", {
      ...fields,
      id,
      scope,
      fromLocalDate: scope === "future" ? fromLocalDate : "",
    });
  }
  setSeriesStatus(id: string, status: string) {
    return this.call("schedule.series.setStatus", { id, status });
  }
  removeSeries(id: string) {
    return this.call("schedule.series.remove", { id });
  }
  updateOccurrence(
    id: string,
    change: { scheduledAt: string } | { status: string },
  ) {
    return this.call("schedule.occurrence.update", { id, ...change });
  }
  upsertBlackout(blackout: {
    name: string;
    startsAt: string;
    endsAt: string;
    reason: string;
  }) {
    return this.call("schedule.blackout.upsert", blackout);
  }
  removeBlackout(id: string) {
    return this.call("schedule.blackout.remove", { id });
  }
  joinWaitlist(operationId: string) {
    return this.call("schedule.waitlist.join", { operationId });
  }
  leaveWaitlist(operationId: string) {
    return this.call("schedule.waitlist.leave", { operationId });
  }
  async staffing(operationId: string) {
    return staffingFrom(await this.call("schedule.staffing", { operationId }));
  }
}

export const scheduleArea = defineArea({
  name: "schedule",
  create: (c) => c.add(new ScheduleClient(c.hooks)),
});
