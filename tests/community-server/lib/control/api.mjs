// What a test can do to a running server. The same functions are offered
// in-process (the object `startCommunityServer` returns) and over the HTTP
// control endpoint (POST /<name> {args: [...]}), so every argument and result
// is plain JSON.
import { randomBytes } from "node:crypto";

import { startMediaServer } from "../media/server.mjs";
import { callsOf } from "../state/calls.mjs";
import { seedOrganisation } from "../state/organisation.mjs";
import {
  addAccount,
  createStore,
  newToken,
  publicAccount,
  seedStore,
} from "../state/store.mjs";
import {
  corruptAuditRow,
  seedBoard,
  snapshotOf,
  tacticalOf,
} from "../tactical/board.mjs";
import { clearFaults, setFault } from "./faults.mjs";
import { clearJournal, snapshotJournal } from "./journal.mjs";

export const CONTROL_FUNCTIONS = [
  "reset",
  "seed",
  "seedOrganisation",
  "addAccount",
  "issueToken",
  "expireTokens",
  "pushEvent",
  "pushOps",
  "fault",
  "clearFaults",
  "dropConnections",
  "sendFatal",
  "setVoice",
  "startMedia",
  "mediaFault",
  "mediaRooms",
  "setReport",
  "received",
  "clearReceived",
  "sessionCount",
  "opsSnapshot",
  "seedBoard",
  "tacticalSnapshot",
  "corruptAuditRow",
];

export function createControl(core, report) {
  const { store } = core;
  const boardOf = (boardId) => {
    const board = tacticalOf(store).boards.get(boardId);
    if (!board) throw new Error(`no tactical board ${boardId}`);
    return board;
  };
  return {
    // The store as a fresh server starts, in place (the handlers hold it),
    // with faults and the journal cleared: one server serves a file of tests.
    // Sessions still open keep their accounts; close them first.
    reset() {
      const fresh = createStore();
      for (const key of Object.keys(store)) delete store[key];
      Object.assign(store, fresh);
      callsOf(store).clear();
      core.streams.setLast("ops", store.ops.seq);
      clearFaults(core.faults);
      clearJournal(core.journal);
    },
    seed(data) {
      seedStore(store, data);
      if (data?.ops) core.streams.setLast("ops", store.ops.seq);
    },
    // Members, channels with messages and operations with participations,
    // in one call however large; answers what it laid down.
    seedOrganisation(size) {
      return seedOrganisation(store, size ?? {});
    },
    addAccount(account) {
      return publicAccount(addAccount(store, account));
    },
    // A token for an account without an HTTP sign-in.
    issueToken(username) {
      const account = store.accounts.get(String(username).toLowerCase());
      if (!account) throw new Error(`no account ${username}`);
      const token = newToken();
      store.tokens.set(token, {
        accountId: account.id,
        device: null,
        expired: false,
      });
      return token;
    },
    // Every token (or only the given one) counts as expired from now on.
    expireTokens(token) {
      for (const [t, grant] of store.tokens)
        if (token === undefined || t === token) grant.expired = true;
    },
    pushEvent(stream, payload) {
      return core.emit(stream ?? null, payload);
    },
    pushOps(op) {
      return core.pushOps(op);
    },
    fault(name, options) {
      if (name === "skipSeq" && options?.boardId !== undefined) {
        boardOf(options.boardId).skip += options.count ?? 1;
        return;
      }
      setFault(core.faults, core.streams, name, options);
    },
    clearFaults() {
      clearFaults(core.faults);
      core.media?.clearFaults();
    },
    dropConnections() {
      for (const session of core.sessions) session.drop();
    },
    sendFatal(code) {
      for (const session of core.sessions)
        session.fatal(code, `ended by test: ${code}`);
    },
    setVoice(config) {
      store.voice = config ?? null;
    },
    // Starts the loopback media server (once) and points voice.token at it:
    // each token is then signed for the asking member and the channel's room.
    async startMedia() {
      if (!core.media) {
        const secret = randomBytes(32).toString("hex");
        core.media = await startMediaServer({ secret });
        core.media.secret = secret;
      }
      store.voice = {
        url: core.media.url,
        secret: core.media.secret,
        iceServers: [],
      };
      return { url: core.media.url };
    },
    mediaFault(name, options) {
      if (!core.media)
        throw new Error("no media server: call startMedia first");
      core.media.fault(name, options);
    },
    mediaRooms() {
      return core.media?.rooms() ?? {};
    },
    setReport(script) {
      return report.set(script ?? {});
    },
    received() {
      return snapshotJournal(core.journal);
    },
    clearReceived() {
      clearJournal(core.journal);
    },
    // Sessions that got their welcome and are still open.
    sessionCount() {
      return [...core.sessions].filter((s) => s.welcomed).length;
    },
    opsSnapshot() {
      return structuredClone(store.ops);
    },
    seedBoard(document) {
      return seedBoard(store, document ?? {});
    },
    // The server's copy of a board, or null when there is none.
    tacticalSnapshot(boardId) {
      const board = tacticalOf(store).boards.get(boardId);
      return board ? snapshotOf(board) : null;
    },
    // The board's stored log gains a row that no longer reads as an event.
    corruptAuditRow(boardId) {
      corruptAuditRow(boardOf(boardId));
    },
  };
}
