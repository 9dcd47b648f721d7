import { describe, expect, it } from "vitest";
import type { ConnectionState } from "../../base/server/core";
import type { MediaState } from "../../base/voice/engine";
import { callStatus } from "./voice";

describe("the call panel's status line", () => {
  it.each<[ConnectionState, MediaState, boolean, string]>([
    // The server's roster lists the member, but only the room decides.
    ["online", "connected", true, "connected"],
    ["online", "error", true, "problem"],
    ["reconnecting", "error", true, "problem"],
    ["online", "reconnecting", true, "reconnecting"],
    ["online", "connecting", true, "joining"],
    ["online", "idle", true, "joining"],
    // The media still carry the call while the server is away.
    ["reconnecting", "connected", true, "connected"],
    ["offline", "connecting", true, "notConnected"],
    ["reconnecting", "idle", true, "notConnected"],
    // A room of another channel says nothing about this call.
    ["online", "connected", false, "joining"],
    ["online", "error", false, "joining"],
    ["offline", "connected", false, "notConnected"],
  ])(
    "server %s, media %s (in this room: %s) → %s",
    (server, media, here, status) => {
      expect(callStatus(server, media, here)).toBe(status);
    },
  );
});
