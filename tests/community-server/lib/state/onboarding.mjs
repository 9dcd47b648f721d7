// Setup of the organisation and of each member: step states derived from the
// server's data, manual marks and skips on top, and the archetypes whose
// apply creates ordinary qualifications, a rehearsal operation with its
// units and room templates.
import { make } from "./ops-records.mjs";
import { capabilitiesOf, nextId } from "./store.mjs";

export const ORG_STEPS = [
  "identity",
  "archetype",
  "structure",
  "comms",
  "connectivity",
  "branding",
  "members",
  "firstEvent",
  "rehearsal",
  "ready",
];
export const MEMBER_STEPS = [
  "callsign",
  "privacy",
  "availability",
  "qualifications",
  "hangar",
  "media",
  "assignment",
  "practice",
];

// Tuples: the first element is the name.
export const ARCHETYPES = {
  fleet: {
    title: "Star Citizen Fleet",
    qualifications: [
      ["Pilot", "flight"],
      ["Gunner", "combat"],
      ["Medic", "support"],
    ],
    units: [
      ["Command", "command"],
      ["Alpha Wing", "squadron"],
      ["Bravo Wing", "squadron"],
    ],
    comms: [
      ["Command net", "leaders"],
      ["Fleet net", "operations"],
    ],
    rehearsalName: "Fleet rehearsal",
  },
  milsim: {
    title: "Milsim Unit",
    qualifications: [
      ["Rifleman", "combat"],
      ["Combat medic", "support"],
      ["Squad leader", "leadership"],
    ],
    units: [
      ["Platoon HQ", "command"],
      ["1st Squad", "squad"],
      ["2nd Squad", "squad"],
    ],
    comms: [
      ["Platoon net", "leaders"],
      ["Squad net", "unit"],
    ],
    rehearsalName: "Drill night",
  },
  mining: {
    title: "Mining Corporation",
    qualifications: [
      ["Mining laser operator", "industry"],
      ["Hauler", "logistics"],
    ],
    units: [
      ["Extraction", "team"],
      ["Haulage", "team"],
      ["Escort", "squadron"],
    ],
    comms: [["Ops net", "operations"]],
    rehearsalName: "First shift",
  },
  trading: {
    title: "Trading / Logistics Guild",
    qualifications: [
      ["Hauler", "logistics"],
      ["Quartermaster", "logistics"],
    ],
    units: [
      ["Convoy", "team"],
      ["Escort", "squadron"],
    ],
    comms: [["Convoy net", "operations"]],
    rehearsalName: "First convoy",
  },
  social: {
    title: "Social Community",
    qualifications: [],
    units: [["Everyone", "team"]],
    comms: [["Lounge", "custom"]],
    rehearsalName: "Meet and greet",
  },
  blank: {
    title: "Blank / custom",
    qualifications: [],
    units: [],
    comms: [],
    rehearsalName: "Rehearsal",
  },
};

export function createOnboardingState() {
  return {
    org: {
      archetype: "",
      marks: new Map(),
      applied: null,
      updatedAt: "",
      revision: 0,
    },
    members: new Map(), // accountId → {marks, updatedAt, revision}
    rehearsalOperationId: "",
  };
}

export const onboardingOf = (store) =>
  (store.onboarding ??= createOnboardingState());

export function memberOf(state, accountId) {
  if (!state.members.has(accountId))
    state.members.set(accountId, {
      marks: new Map(),
      updatedAt: "",
      revision: 0,
    });
  return state.members.get(accountId);
}

export const isManager = (store, account) => {
  const caps = capabilitiesOf(store, account);
  return caps.includes("administrator") || caps.includes("manageOperations");
};

function steps(ids, marks, derived) {
  return ids.map((id) => {
    const mark = marks.get(id);
    if (mark) return { id, ...mark };
    return derived[id]
      ? { id, status: "done", source: "derived", at: "", by: "", note: "" }
      : { id, status: "pending", source: "none", at: "", by: "", note: "" };
  });
}

export function onboardingState(store, account) {
  const state = onboardingOf(store);
  const ops = store.ops;
  const self = account.id;
  const rehearsal = ops.operations.find(
    (o) => o.id === state.rehearsalOperationId,
  );
  const mine = ops.participations.filter(
    (p) => p.accountId === self && p.rsvp !== "no",
  );
  const facts = {
    voiceConfigured: Boolean(store.voice),
    serverNamed: Boolean(store.info?.name),
    members: store.accounts.size,
    callsign: mine.some((p) => p.callsign),
    profileVisibility: false,
    hangarCount: 0,
    availabilityRules: 0,
    qualificationsHeld: ops.memberQualifications.filter(
      (q) => q.accountId === self,
    ).length,
    participates: mine.length > 0,
    rehearsalOperationId: rehearsal?.id ?? "",
    rehearsalStatus: rehearsal?.status ?? "",
    roomTemplates: ops.roomTemplates.length,
  };
  const derivedOrg = {
    identity: facts.serverNamed,
    archetype: Boolean(state.org.archetype),
    structure:
      Boolean(rehearsal) &&
      ops.units.some((u) => u.operationId === rehearsal.id),
    comms:
      Boolean(rehearsal) &&
      ops.roomTemplates.some((t) => t.operationId === rehearsal.id),
    connectivity: facts.voiceConfigured,
    members: facts.members >= 2,
    firstEvent: ops.operations.some(
      (o) => o.id !== rehearsal?.id && o.scheduledAt && o.status !== "draft",
    ),
    rehearsal: rehearsal?.status === "completed",
  };
  const org = steps(ORG_STEPS.slice(0, -1), state.org.marks, derivedOrg);
  const ready = org.every((s) => s.status === "done");
  org.push(steps(["ready"], new Map(), { ready })[0]);
  const member = memberOf(state, self);
  const me = steps(MEMBER_STEPS, member.marks, {
    callsign: facts.callsign,
    qualifications: facts.qualificationsHeld > 0,
    assignment: mine.some((p) => p.unitId),
  });
  const done = (list) => list.filter((s) => s.status === "done").length;
  return {
    org: {
      archetype: state.org.archetype,
      steps: org,
      applied: state.org.applied,
      updatedAt: state.org.updatedAt,
      revision: state.org.revision,
    },
    me: {
      accountId: self,
      steps: me,
      updatedAt: member.updatedAt,
      revision: member.revision,
    },
    facts,
    orgDone: done(org),
    orgTotal: org.length,
    meDone: done(me),
    meTotal: me.length,
    computedAt: new Date().toISOString(),
  };
}

export function preview(store, archetype) {
  const a = ARCHETYPES[archetype];
  const names = new Set(
    store.ops.qualifications.map((q) => q.name.toLowerCase()),
  );
  return {
    archetype,
    title: a.title,
    qualifications: a.qualifications.filter(
      ([name]) => !names.has(name.toLowerCase()),
    ),
    existingQualifications: a.qualifications
      .filter(([name]) => names.has(name.toLowerCase()))
      .map(([name]) => name),
    units: a.units,
    comms: a.comms,
    rehearsalName: a.rehearsalName,
  };
}

// Ordinary records, each sent as an operations change like any other write.
export function apply(store, account, archetype, pushOps) {
  const state = onboardingOf(store);
  const plan = preview(store, archetype);
  const now = new Date().toISOString();
  const stamps = { createdAt: now, updatedAt: now, revision: 1 };
  const qualifications = plan.qualifications.map(([name, category]) => {
    const qualification = make.qualification({
      id: nextId(store, "qual"),
      name,
      category,
      description: "",
      ...stamps,
    });
    pushOps({ type: "upsertQualification", qualification });
    return qualification.id;
  });
  const operation = make.operation({
    id: nextId(store, "op"),
    name: plan.rehearsalName,
    kind: "rehearsal",
    description: `Rehearsal for ${plan.title}`,
    status: "draft",
    scheduledAt: "",
    commanderId: account.id,
    createdBy: account.id,
    ...stamps,
  });
  pushOps({ type: "upsertOperation", operation });
  plan.units.forEach(([name, kind], position) =>
    pushOps({
      type: "upsertUnit",
      unit: make.unit({
        id: nextId(store, "unit"),
        operationId: operation.id,
        name,
        kind,
        leaderId: "",
        position,
        ...stamps,
      }),
    }),
  );
  plan.comms.forEach(([name, kind], position) =>
    pushOps({
      type: "upsertRoomTemplate",
      template: make.roomTemplate({
        id: nextId(store, "rt"),
        operationId: operation.id,
        name,
        kind,
        position,
        ...stamps,
      }),
    }),
  );
  state.rehearsalOperationId = operation.id;
  state.org.archetype = archetype;
  state.org.applied = {
    archetype,
    appliedAt: now,
    by: account.id,
    qualifications,
    operationId: operation.id,
  };
  state.org.updatedAt = now;
  state.org.revision += 1;
  return state.org.applied;
}
