import { describe, expect, it } from "vitest";
import { HTTPS_ONLY, INVALID_ADDRESS } from "./address";
import {
  INVITE_EMPTY,
  INVITE_NOT_FOUND,
  INVITE_NO_CODE,
  checkAddress,
  parseInviteText,
} from "./invite";

describe("pasted invites", () => {
  it.each([
    [
      "  ",
      { origin: null, code: null, needsOrigin: false, error: INVITE_EMPTY },
    ],
    [
      "Join our wing!\nInvite code: WING-42).\nServer address: 127.0.0.1:8787\n",
      {
        origin: "http://127.0.0.1:8787",
        code: "WING-42",
        needsOrigin: false,
        error: null,
      },
    ],
    [
      "code=ab%20cd, address = https://wing.example.net",
      {
        origin: "https://wing.example.net",
        code: "ab cd",
        needsOrigin: false,
        error: null,
      },
    ],
    [
      "https://wing.example.net:8787#invite=K9x_2&utm=1",
      {
        origin: "https://wing.example.net:8787",
        code: "K9x_2",
        needsOrigin: false,
        error: null,
      },
    ],
    [
      "CODE: abc]",
      { origin: null, code: "abc", needsOrigin: true, error: null },
    ],
    [
      "K9x_2-aa",
      { origin: null, code: "K9x_2-aa", needsOrigin: true, error: null },
    ],
    [
      "127.0.0.1:8787",
      {
        origin: "http://127.0.0.1:8787",
        code: null,
        needsOrigin: false,
        error: INVITE_NO_CODE,
      },
    ],
    [
      "hey, come fly with us tonight",
      { origin: null, code: null, needsOrigin: false, error: INVITE_NOT_FOUND },
    ],
  ])("%j", (text, parsed) => {
    expect(parseInviteText(text)).toEqual(parsed);
  });
});

describe("the connect form's address check", () => {
  it.each([
    ["wing.corvalen.net", { ok: true, address: "wing.corvalen.net" }],
    ["127.0.0.1:8787", { ok: true, address: "http://127.0.0.1:8787" }],
    ["localhost:8787", { ok: true, address: "http://localhost:8787" }],
    [
      "https://wing.example.net/",
      { ok: true, address: "https://wing.example.net" },
    ],
    ["HTTP://example.com:8787", { ok: false, error: HTTPS_ONLY }],
    ["https://example.com/app", { ok: false, error: INVALID_ADDRESS }],
    ["", { ok: false, error: INVALID_ADDRESS }],
  ])("%j", (typed, check) => {
    expect(checkAddress(typed)).toEqual(check);
  });
});
