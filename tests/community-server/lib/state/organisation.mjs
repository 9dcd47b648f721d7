// A whole organisation of a chosen size laid down at once, so tests and
// benchmarks can meet a busy community without thousands of control calls:
// members with presence, channels full of messages, operations with their
// participations. Ids and times follow from the counts alone, so two seeds of
// the same size are the same organisation.
import { make } from "./ops-records.mjs";

const T0 = Date.parse("2026-01-01T00:00:00Z");
const pad = (n) => String(n).padStart(6, "0");
const STATES = ["online", "idle", "away", "offline"];

export const memberId = (i) => `acc-org-${pad(i)}`;
export const channelId = (i) => `ch-org-${pad(i)}`;
export const operationId = (i) => `op-org-${pad(i)}`;

function counts(size = {}) {
  const count = (key, fallback) => {
    const n = size[key] ?? fallback;
    if (!Number.isInteger(n) || n < 0)
      throw new Error(`${key}: a whole number ≥ 0`);
    return n;
  };
  const c = {
    members: count("members", 50),
    channels: count("channels", 5),
    messagesPerChannel: count("messagesPerChannel", 100),
    operations: count("operations", 10),
    participationsPerOperation: count("participationsPerOperation", 10),
  };
  if (c.participationsPerOperation > c.members)
    throw new Error("participationsPerOperation: at most one per member");
  if (
    (c.messagesPerChannel > 0 || c.participationsPerOperation > 0) &&
    c.members === 0
  )
    throw new Error(
      "members: messages and participations need at least one member",
    );
  return c;
}

export function seedOrganisation(store, size) {
  const c = counts(size);
  for (let i = 0; i < c.members; i++) {
    const account = {
      id: memberId(i),
      username: `member${pad(i)}`,
      password: "member-password",
      displayName: `Member ${i}`,
      roleIds: ["role-member"],
      disabled: false,
    };
    store.accounts.set(account.username, account);
    store.presences.set(account.id, {
      userId: account.id,
      state: STATES[i % STATES.length],
      customStatus: null,
      activity: null,
    });
  }
  for (let ch = 0; ch < c.channels; ch++) {
    const id = channelId(ch);
    store.channels.push({
      id,
      name: `channel-${ch}`,
      kind: "text",
      categoryId: "",
      position: store.channels.length,
      topic: "",
    });
    const messages = new Array(c.messagesPerChannel);
    for (let m = 0; m < c.messagesPerChannel; m++) {
      messages[m] = {
        id: `msg-org-${pad(ch)}-${pad(m)}`,
        channelId: id,
        authorId: memberId(m % c.members),
        body: `Message ${m} in channel ${ch}`,
        sentAt: new Date(T0 + m * 1000).toISOString(),
        editedAt: null,
        reactions: [],
        attachments: [],
        replyToId: null,
      };
    }
    store.messages.set(id, messages);
  }
  for (let o = 0; o < c.operations; o++) {
    const id = operationId(o);
    store.ops.operations.push(
      make.operation({
        id,
        name: `Operation ${o}`,
        scheduledAt: new Date(T0 + o * 3_600_000).toISOString(),
        commanderId: memberId(0),
        createdBy: memberId(0),
        tacticalBoardId: "",
      }),
    );
    for (let p = 0; p < c.participationsPerOperation; p++) {
      // Each operation starts at another member, so participation spreads
      // over the whole organisation instead of piling on its first members.
      const accountId = memberId((o + p) % c.members);
      store.ops.participations.push(
        make.participation({
          operationId: id,
          accountId,
          unitId: "",
          callsign: `P${p}`,
        }),
      );
    }
  }
  return {
    members: c.members,
    channels: c.channels,
    messages: c.channels * c.messagesPerChannel,
    operations: c.operations,
    participations: c.operations * c.participationsPerOperation,
  };
}
