import { act, render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { OpsClient } from "../../base/ops/client";
import type { OpsSnapshot } from "../../base/ops/snapshot";
import type { SeqEvent } from "../../base/server/domain";
import { pendingHooks } from "../../test/hooks";
import { testServices } from "../../test/render";
import { ServicesProvider } from "../context";
import { OperationsPage } from "./OperationsPage";

/*
 * What one operations event costs the page, counted rather than timed: how
 * many records of the big lists are read while the page draws the change,
 * and how many texts it looks up. A page that filters, sorts or walks a
 * whole list, or draws every row again, reads or looks up hundreds.
 */

const OPERATIONS = 300;
const PARTICIPATIONS = 1_500;
const T = "2026-03-01T18:00:00Z";
const opId = (i: number) => `op-${i}`;
const memberId = (i: number) => `acc-${i}`;

const participation = (p: number, rsvp = "yes", revision = 1) => ({
  operationId: opId(p % OPERATIONS),
  accountId: memberId(p),
  unitId: `u-${p % OPERATIONS}`,
  role: "",
  callsign: `Call ${p}`,
  rsvp,
  checkedInAt: "",
  operationalState: "active",
  stateChangedAt: T,
  stateSource: "player",
  currentAssetLabel: "",
  updatedAt: T,
  revision,
});

function snapshot() {
  const operations = [];
  const units = [];
  for (let o = 0; o < OPERATIONS; o++) {
    operations.push({
      id: opId(o),
      name: `Operation ${o}`,
      kind: "operation",
      description: "",
      status: "published",
      scheduledAt: "2026-03-02T18:00:00Z",
      startedAt: "",
      completedAt: "",
      tacticalBoardId: "",
      commanderId: "me",
      autoStart: "",
      autoJoin: "prompt",
      createdAt: T,
      revision: 1,
    });
    units.push({
      id: `u-${o}`,
      operationId: opId(o),
      name: "Alpha",
      kind: "squad",
      parentId: "",
      leaderId: "",
      position: 0,
      createdAt: T,
      revision: 1,
    });
  }
  const participations = [];
  for (let p = 0; p < PARTICIPATIONS; p++)
    participations.push(participation(p));
  return { seq: 1, operations, units, participations };
}

type Big = "operations" | "units" | "participations";
const BIG: readonly Big[] = ["operations", "units", "participations"];

/**
 * An operations client whose records of the big lists count the fields read
 * from them while `counting` is on: the records are wrapped as they enter,
 * and stay the same objects from event to event as the real ones do.
 */
class CountingOps extends OpsClient {
  counting = false;
  reads: Record<Big, number> = { operations: 0, units: 0, participations: 0 };
  private readonly wrapped = new WeakSet<object>();

  private wrap(data: OpsSnapshot): OpsSnapshot {
    for (const list of BIG) {
      const rows = data[list] as object[];
      for (let i = 0; i < rows.length; i++) {
        const row = rows[i]!;
        if (this.wrapped.has(row)) continue;
        const proxy = new Proxy(row, {
          get: (target, key, receiver) => {
            if (this.counting) this.reads[list] += 1;
            return Reflect.get(target, key, receiver) as unknown;
          },
        });
        this.wrapped.add(proxy);
        rows[i] = proxy;
      }
    }
    return data;
  }

  protected override accept(answer: unknown) {
    const data = super.accept(answer);
    return data && this.wrap(data);
  }

  protected override apply(data: OpsSnapshot, event: SeqEvent) {
    return this.wrap(super.apply(data, event));
  }
}

async function page() {
  const t = pendingHooks();
  const ops = new CountingOps(t.h);
  const load = ops.load();
  t.sent[0]!.answer(snapshot());
  await load;
  const listeners = new Set<() => void>();
  // From the change on, what the page does to draw it is counted.
  ops.subscribe(() => {
    ops.counting = true;
    listeners.forEach((l) => l());
  });
  const services = testServices();
  let lookups = 0;
  let looked: string[] = [];
  const t0 = services.translator.t;
  services.translator.t = (key, values) => {
    if (ops.counting) {
      lookups += 1;
      looked.push(key);
    }
    return t0(key, values);
  };
  render(
    <ServicesProvider value={services}>
      <OperationsPage
        ops={ops}
        subscribe={(l) => {
          listeners.add(l);
          return () => listeners.delete(l);
        }}
        online
        roles={{ selfId: "me", hasCapability: () => false }}
        nameOf={(id) => id}
        onOpenChannel={() => {}}
        onOpenTactical={() => {}}
      />
    </ServicesProvider>,
  );
  await act(async () => {});
  let seq = 1;
  /** Applies one event and answers what drawing it cost. */
  async function event(op: Record<string, unknown>) {
    ops.reads = { operations: 0, units: 0, participations: 0 };
    lookups = 0;
    looked = [];
    await act(async () => ops.onEvent({ seq: ++seq, op }));
    ops.counting = false;
    return { reads: ops.reads, lookups, looked };
  }
  return { ops, event };
}

// Whole-list work reads at least one field of every record: 300 operations,
// 300 units, 1 500 participations.
describe("an operations event on the operations page", () => {
  it("draws only what it changed, without walking a whole list", async () => {
    const { event } = await page();
    const renamed = { ...snapshot().operations[5]!, name: "Renamed" };
    // Operation 0 is open (5 members); the list draws about 30 lines.
    const cases = [
      {
        what: "a member of a drawn operation",
        op: {
          type: "upsertParticipation",
          participation: participation(7, "no", 2),
        },
        // The line's count and the drawn lines' ids.
        most: { participations: 20, units: 5, operations: 40, lookups: 8 },
        shows: ["op-7", "4 participants"],
      },
      {
        what: "a member of an operation far down the list",
        op: {
          type: "upsertParticipation",
          participation: participation(1_103, "no", 2),
        },
        most: { participations: 20, units: 5, operations: 40, lookups: 8 },
        shows: null,
      },
      {
        what: "an operation renamed",
        op: { type: "upsertOperation", operation: { ...renamed, revision: 2 } },
        most: { participations: 20, units: 5, operations: 60, lookups: 8 },
        shows: ["op-5", "Renamed"],
      },
      {
        what: "a member of the open operation",
        op: {
          type: "upsertParticipation",
          participation: participation(300, "no", 2),
        },
        // The open operation's screen is drawn again from its own five
        // members and one unit, never from the whole lists.
        most: { participations: 400, units: 150, operations: 100 },
        shows: ["op-0", "4 participants"],
        // Of its screen only that member's row is drawn again: not the other
        // four, nor the header, the tabs or the member's own panel.
        drawn: { rows: 1, header: 0, tabs: 0, panel: 0 },
      },
    ];
    for (const c of cases) {
      const cost = await event(c.op);
      const got: Record<string, number> = {
        ...cost.reads,
        lookups: cost.lookups,
      };
      const over = Object.entries(c.most).filter(([k, most]) => got[k]! > most);
      expect(over, `${c.what}: ${JSON.stringify(got)}`).toEqual([]);
      if (c.drawn) {
        // Each part is told by a text only it looks up, once per drawing.
        const drawn = (prefix: string) =>
          cost.looked.filter((key) => key.startsWith(prefix)).length;
        expect(
          {
            rows: drawn("ops.roster.source."),
            header: drawn("ops.header."),
            tabs: drawn("ops.tab."),
            panel: drawn("ops.me.title"),
          },
          c.what,
        ).toEqual(c.drawn);
      }
      // Drawing less still draws the change.
      if (c.shows) {
        const [id, text] = c.shows;
        expect(
          document.querySelector(`[data-operation-id="${id}"]`)?.textContent,
          c.what,
        ).toContain(text);
      }
    }
  });
});
