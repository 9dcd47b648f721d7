/**
 * The overlay's radar picture, built in the main window from the positions
 * members publish in one operation: the rows read with "position.list", kept
 * current by the pushed updates, and turned into contacts relative to the
 * viewer's own row.
 */
import type { OverlayRadar, RadarContactView } from "./page";
import { isObject } from "../records";
import {
  type PositionRow,
  ageMs,
  readRow,
  relation,
  rowState,
} from "../tactical/radar/geometry";

export interface PictureInput {
  operationName: string;
  selfId: string;
  /** The reporter's share when it is bound here, else the listed status. */
  sharing?: { enabled: boolean; paused: boolean };
  rangeM: number;
  headingUp: boolean;
  nameOf: (accountId: string) => string;
  now: number;
}

export class RadarFeed {
  private op: string | null = null;
  private rows = new Map<string, PositionRow>();
  private offsetMs = 0;
  private status = { enabled: false, paused: false };
  /** True while the rows of the bound operation have not been read. */
  needsList = false;

  get operationId(): string | null {
    return this.op;
  }

  /** Another operation drops every row; the new one must be listed. */
  bind(operationId: string | null): void {
    if (operationId === this.op) return;
    this.op = operationId;
    this.rows = new Map();
    this.status = { enabled: false, paused: false };
    this.needsList = operationId !== null;
  }

  /** The answer of "position.list", taken only for the bound operation. */
  load(answer: unknown, now: number): void {
    if (!isObject(answer) || answer.operationId !== this.op) return;
    this.rows = new Map();
    for (const v of Array.isArray(answer.rows) ? answer.rows : []) {
      const row = readRow(v);
      if (row) this.rows.set(row.accountId, row);
    }
    if (isObject(answer.status))
      this.status = {
        enabled: answer.status.enabled === true,
        paused: answer.status.paused === true,
      };
    if (typeof answer.serverNowMs === "number")
      this.offsetMs = answer.serverNowMs - now;
    this.needsList = false;
  }

  /** A pushed update: rows of other operations are not ours to show. */
  apply(update: unknown): boolean {
    if (!isObject(update) || this.op === null || update.operationId !== this.op)
      return false;
    if (update.kind === "upsert") {
      const row = readRow(update.row);
      if (!row) return false;
      this.rows.set(row.accountId, row);
      return true;
    }
    if (update.kind === "remove") {
      const id =
        typeof update.accountId === "string"
          ? update.accountId
          : isObject(update.row) && typeof update.row.accountId === "string"
            ? update.row.accountId
            : null;
      return id !== null && this.rows.delete(id);
    }
    // Anything else asks for a fresh list.
    this.needsList = true;
    return false;
  }

  picture(p: PictureInput): OverlayRadar | null {
    if (this.op === null) return null;
    const own = this.rows.get(p.selfId) ?? null;
    const sharing = p.sharing ?? this.status;
    const ownState = own ? rowState(own, p.now, this.offsetMs) : null;
    const contacts: RadarContactView[] = [];
    let otherFrames = 0;
    for (const r of this.rows.values()) {
      if (r.accountId === p.selfId) continue;
      const a = own?.observation;
      const b = r.observation;
      if (!a || a.frameId !== b.frameId) {
        otherFrames += 1;
        continue;
      }
      const rel = relation(a, b);
      if (rel.kind !== "same_frame" || rel.horizontalM > p.rangeM) continue;
      const age = ageMs(r, p.now, this.offsetMs);
      contacts.push({
        id: r.accountId,
        name: p.nameOf(r.accountId),
        distanceM: rel.distanceM,
        bearingDeg: rel.bearingDeg,
        verticalM: rel.verticalM,
        state: rowState(r, p.now, this.offsetMs),
        source: b.source,
        ageMs: age === null ? null : Math.max(0, age),
      });
    }
    contacts.sort(
      (x, y) => x.name.localeCompare(y.name) || x.id.localeCompare(y.id),
    );
    return {
      operationName: p.operationName,
      sharing: !sharing.enabled ? "off" : sharing.paused ? "paused" : "active",
      rangeM: p.rangeM,
      headingUpDeg:
        p.headingUp && own?.observation.headingDeg != null
          ? own.observation.headingDeg
          : null,
      self: own
        ? {
            state: ownState!,
            source: own.observation.source,
            headingDeg: own.observation.headingDeg,
          }
        : null,
      contacts,
      otherFrames,
    };
  }
}

/**
 * The operation whose positions the overlay shows: the one the reporter
 * shares in, else the viewer's own running operation (the one with the
 * latest start among those not completed).
 */
export function radarOperation(
  data: {
    operations: { id: string; startedAt: string; completedAt: string }[];
    participations: { operationId: string; accountId: string }[];
  },
  selfId: string,
  bound: string | null,
): string | null {
  if (bound) return bound;
  const mine = new Set(
    data.participations
      .filter((p) => p.accountId === selfId)
      .map((p) => p.operationId),
  );
  const running = data.operations
    .filter((o) => mine.has(o.id) && o.startedAt !== "" && !o.completedAt)
    .sort((a, b) => b.startedAt.localeCompare(a.startedAt));
  return running[0]?.id ?? null;
}
