// Switches a test flips to make the server misbehave on purpose.
export function createFaults() {
  return {
    deny: new Map(), // method or HTTP path → { code, message, kind, boardId } / { status, error }
    delay: new Map(), // method → { ms before the answer goes out, boardId }
    hang: new Set(), // methods never answered
    drop: new Set(), // methods whose arrival drops the connection
    silent: false, // no pings: the client's heartbeat watchdog must fire
    protocolVersion: 1, // what the welcome claims
  };
}

export function setFault(faults, streams, name, options = {}) {
  switch (name) {
    case "skipSeq":
      streams.skip(options.stream ?? "ops", options.count ?? 1);
      return;
    case "deny":
      if (options.path) {
        faults.deny.set(options.path, {
          status: options.status ?? 500,
          error: options.error ?? "internal",
        });
      } else {
        faults.deny.set(options.method, {
          code: options.code ?? 500,
          message: options.message ?? "denied by test",
          kind: options.kind,
          boardId: options.boardId,
        });
      }
      return;
    case "delay":
      faults.delay.set(options.method, {
        ms: options.ms ?? 0,
        boardId: options.boardId,
      });
      return;
    case "hang":
      faults.hang.add(options.method);
      return;
    case "drop":
      faults.drop.add(options.method);
      return;
    case "silence":
      faults.silent = options.on ?? true;
      return;
    case "protocolVersion":
      faults.protocolVersion = options.version;
      return;
    default:
      throw new Error(`unknown fault ${name}`);
  }
}

export function clearFaults(faults) {
  Object.assign(faults, createFaults());
}

// The fault set for a method, when it applies to these params: one given a
// boardId applies only to requests about that board.
export function faultFor(map, method, params) {
  const rule = map.get(method);
  if (!rule || (rule.boardId !== undefined && params?.boardId !== rule.boardId))
    return null;
  return rule;
}
