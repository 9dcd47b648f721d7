// The member's dock, assembled from the operations snapshot each time it is
// asked for: cards for the operations running now and the next one, with a
// readiness checklist; what needs the member; risks by lane; what is live;
// recent status changes. A test may seed a fixed answer instead
// (`loads {"dock.snapshot": …}`).
import { capabilitiesOf } from "./store.mjs";

const CLOSED = new Set(["completed", "archived", "cancelled", "aborted"]);
const RUNNING = new Set(["live", "completing"]);

// Every action is built here, so the same action has the same JSON text
// wherever it appears (the page compares them as text).
const act = {
  openOperation: (operationId, tab) => ({
    type: "openOperation",
    operationId,
    tab,
  }),
  rsvp: (operationId) => ({ type: "rsvp", operationId }),
  checkIn: (operationId) => ({ type: "checkIn", operationId }),
  ackOrder: (orderId) => ({ type: "ackOrder", orderId }),
  openLogistics: (operationId) => ({
    type: "openLogistics",
    tab: "requests",
    operationId,
  }),
  openStatus: () => ({ type: "openStatus" }),
  openMission: (missionId) => ({ type: "openMission", missionId }),
};

const title = (key, args = {}) => ({ key, args });

function pendingOrders(ops, operationId, self) {
  return ops.orders.filter(
    (o) =>
      o.operationId === operationId &&
      o.status === "issued" &&
      o.receipts.some((r) => r.accountId === self && r.state === "pending"),
  );
}

function seatOf(ops, operationId, self) {
  for (const asset of ops.eventAssets) {
    if (asset.operationId !== operationId) continue;
    const seat = asset.crew.find((c) => c.accountId === self);
    if (seat) return { asset, station: seat.station };
  }
  return null;
}

function card(store, op, self, preflight) {
  const ops = store.ops;
  const mine = ops.participations.find(
    (p) => p.operationId === op.id && p.accountId === self,
  );
  const everyone = ops.participations.filter(
    (p) => p.operationId === op.id && p.rsvp !== "no",
  );
  const participating = Boolean(mine) && mine.rsvp !== "no";
  const unit = mine && ops.units.find((u) => u.id === mine.unitId);
  const seat = seatOf(ops, op.id, self);
  const orders = pendingOrders(ops, op.id, self);
  const assets = ops.eventAssets.filter((a) => a.operationId === op.id);
  const comms = ops.commsGroups.filter(
    (g) =>
      g.operationId === op.id && (g.openToAll || g.memberIds.includes(self)),
  );
  const checkinOpen = op.status === "staging" || RUNNING.has(op.status);
  const checks = [
    {
      key: "rsvp",
      applicable: true,
      done: Boolean(mine) && mine.rsvp !== "none",
      action: act.rsvp(op.id),
    },
    {
      key: "assignment",
      applicable: participating,
      done: Boolean(mine?.unitId),
      action: act.openOperation(op.id, "units"),
    },
    {
      key: "asset",
      applicable: participating && assets.length > 0,
      done: Boolean(seat) || Boolean(mine?.currentAssetId),
      action: act.openOperation(op.id, "assets"),
    },
    {
      key: "checkin",
      applicable: participating && checkinOpen,
      done: Boolean(mine?.checkedInAt),
      action: act.checkIn(op.id),
    },
    {
      key: "orders",
      applicable: orders.length > 0,
      done: false,
      action: orders.length > 0 ? act.ackOrder(orders[0].id) : null,
    },
    {
      key: "comms",
      applicable: participating && RUNNING.has(op.status) && comms.length > 0,
      done: false,
      action: act.openOperation(op.id, "comms"),
    },
  ];
  const last = preflight?.last.get(op.id);
  return {
    operationId: op.id,
    name: op.name,
    status: op.status,
    startedAt: op.startedAt,
    scheduledAt: op.scheduledAt,
    tacticalBoardId: op.tacticalBoardId,
    preflightVerdict: last?.verdict ?? "",
    preflightBlockers: last?.blockers ?? 0,
    participating,
    commanding: op.commanderId === self,
    unitName: unit?.name ?? "",
    role: mine?.role ?? "",
    assetLabel: seat?.asset.label ?? mine?.currentAssetLabel ?? "",
    crewStation: seat?.station ?? "",
    operationalState: participating ? mine.operationalState : "",
    comms: comms.map((g) => ({ name: g.name })),
    pendingOrders: orders.length,
    pendingOrderText: orders[0]?.text ?? "",
    total: everyone.length,
    ready: everyone.filter((p) => p.rsvp === "yes" && p.checkedInAt).length,
    checkedInCount: everyone.filter((p) => p.checkedInAt).length,
    participants: everyone.length,
    checks,
  };
}

const bySchedule = (a, b) =>
  (a.scheduledAt || "9999") < (b.scheduledAt || "9999")
    ? -1
    : a.scheduledAt > b.scheduledAt
      ? 1
      : 0;

export function assembleDock(store, account) {
  const ops = store.ops;
  const self = account.id;
  const caps = capabilitiesOf(store, account);
  const admin = caps.includes("administrator");
  const manager = admin || caps.includes("manageOperations");
  const open = ops.operations.filter(
    (o) => !CLOSED.has(o.status) && o.status !== "draft",
  );
  const involved = (o) =>
    o.commanderId === self ||
    ops.participations.some(
      (p) => p.operationId === o.id && p.accountId === self && p.rsvp !== "no",
    );

  const running = open.filter((o) => RUNNING.has(o.status) && involved(o));
  const upcoming = open.filter((o) => !RUNNING.has(o.status)).sort(bySchedule);
  const next = upcoming.find(involved) ?? upcoming[0] ?? null;
  const preflight = store.preflight;
  const cards = running.map((o) => card(store, o, self, preflight));
  const nextCard = next ? card(store, next, self, preflight) : null;

  const needsAction = [];
  for (const o of [...running, ...(next ? [next] : [])]) {
    for (const order of pendingOrders(ops, o.id, self))
      needsAction.push({
        id: `order:${order.id}`,
        title: title("dock.item.order", {
          text: order.text,
          operation: o.name,
        }),
        urgency: order.priority === "urgent" ? "critical" : "action",
        action: act.ackOrder(order.id),
        at: order.issuedAt,
        count: 1,
      });
    const mine = ops.participations.find(
      (p) => p.operationId === o.id && p.accountId === self,
    );
    if (mine && mine.rsvp === "none")
      needsAction.push({
        id: `rsvp:${o.id}`,
        title: title("dock.item.rsvp", { operation: o.name }),
        urgency: "action",
        action: act.rsvp(o.id),
        at: o.scheduledAt,
        count: 1,
      });
    if (
      mine &&
      mine.rsvp !== "no" &&
      !mine.checkedInAt &&
      (o.status === "staging" || RUNNING.has(o.status))
    )
      needsAction.push({
        id: `checkin:${o.id}`,
        title: title("dock.item.checkin", { operation: o.name }),
        urgency: "warning",
        action: act.checkIn(o.id),
        at: o.startedAt || o.scheduledAt,
        count: 1,
      });
  }

  const risks = [];
  for (const o of open) {
    if (!(manager || o.commanderId === self)) continue;
    if (!o.commanderId)
      risks.push({
        id: `leaderless:${o.id}`,
        title: title("dock.risk.leaderless", { operation: o.name }),
        urgency: "critical",
        action: act.openOperation(o.id, "roster"),
        at: o.updatedAt,
        count: 1,
        lane: "commander",
      });
    const open = ops.requests.filter(
      (r) => r.operationId === o.id && r.status === "open",
    );
    if (open.length > 0)
      risks.push({
        id: `requests:${o.id}`,
        title: title("dock.risk.requests", {
          operation: o.name,
          count: open.length,
        }),
        urgency: RUNNING.has(o.status) ? "critical" : "warning",
        // The open requests are handled on their own tab.
        action: act.openOperation(o.id, "requests"),
        at: open[0].createdAt,
        count: open.length,
        lane: "commander",
      });
    const unanswered = ops.participations.filter(
      (p) => p.operationId === o.id && p.rsvp === "none",
    );
    if (unanswered.length > 0)
      risks.push({
        id: `rsvp:${o.id}`,
        title: title("dock.risk.rsvpMissing", {
          operation: o.name,
          count: unanswered.length,
        }),
        urgency: "warning",
        action: act.openOperation(o.id, "roster"),
        at: o.updatedAt,
        count: unanswered.length,
        lane: "commander",
      });
  }
  if (manager) {
    const approvals = ops.logRequests.filter(
      (r) => r.status === "submitted" || r.status === "pending",
    );
    if (approvals.length > 0)
      risks.push({
        id: "approvals",
        title: title("dock.risk.approvals", { count: approvals.length }),
        urgency: "warning",
        action: act.openLogistics(""),
        at: "",
        count: approvals.length,
        lane: "logistics",
      });
  }
  if (admin && !store.voice)
    risks.push({
      id: "voice",
      title: title("dock.risk.voiceUnconfigured"),
      urgency: "warning",
      action: act.openStatus(),
      at: "",
      count: 1,
      lane: "admin",
    });

  const liveNow = ops.operations
    .filter((o) => RUNNING.has(o.status))
    .map((o) => ({
      id: `operation:${o.id}`,
      title: title("dock.live.operation", { name: o.name }),
      action: act.openOperation(o.id, "roster"),
      count: ops.participations.filter(
        (p) => p.operationId === o.id && p.checkedInAt,
      ).length,
      capacity: 0,
    }))
    .concat(
      (ops.missions ?? [])
        .filter((m) => m.status === "active")
        .map((m) => ({
          id: `mission:${m.id}`,
          title: title("dock.live.mission", { name: m.title }),
          action: act.openMission(m.id),
          count: (m.members ?? []).length,
          capacity: m.teamSlots ?? 0,
        })),
    );

  const names = new Map(ops.operations.map((o) => [o.id, o.name]));
  const recent = [...ops.lifecycle]
    .filter((e) => e.kind === "status" && names.has(e.operationId))
    .sort((a, b) => b.seq - a.seq)
    .slice(0, 5)
    .map((e) => ({
      id: `lifecycle:${e.seq}`,
      title: title(
        e.toStatus === "completed"
          ? "dock.recent.completed"
          : "dock.recent.lifecycle",
        {
          name: names.get(e.operationId),
          status: e.toStatus,
        },
      ),
      urgency: "info",
      action: act.openOperation(e.operationId, "roster"),
      at: e.at,
      count: 1,
    }));

  const lanes = ["member"];
  if (manager || ops.operations.some((o) => o.commanderId === self))
    lanes.unshift("commander");
  if (manager) lanes.push("logistics");
  if (admin) lanes.push("admin");
  return {
    generatedAt: new Date().toISOString(),
    opsSeq: ops.seq,
    viewerId: self,
    lanes,
    active: cards,
    next: nextCard,
    needsAction,
    risks,
    liveNow,
    recent,
    sources: [
      { domain: "operations", state: "live" },
      { domain: "server", state: "live" },
    ],
    degraded: store.voice ? [] : ["voice"],
  };
}
