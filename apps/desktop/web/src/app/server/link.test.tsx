// The server link in the application root: the connect form against the
// test community server, the zone rules, and the trust prompt of managed names.
import {
  act,
  fireEvent,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import { describe, expect, it, onTestFinished } from "vitest";
import { startCommunityServer } from "../../../../../../tests/community-server/index.mjs";
import { AppRoot } from "../AppRoot";
import { RootStore } from "../root/store";
import { ServerLink } from "./link";
import { isLive } from "./shell";
import { memoryStore } from "../../base/env";
import type { RawStorage } from "../../base/server/address";
import { FakeHost } from "../../platform/host/fake";
import { globalClock, testEnv } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { chooseValue, chosenValue } from "../../test/select";
import { seriousViolations } from "../../test/axe";

type Obj = Record<string, unknown>;

function rawStorage(
  seed: Record<string, string> = {},
): RawStorage & { data: Map<string, string> } {
  const data = new Map(Object.entries(seed));
  return {
    data,
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
    removeItem: (k) => void data.delete(k),
    key: (i) => [...data.keys()][i] ?? null,
    get length() {
      return data.size;
    },
  };
}

/** A fake host that also answers the managed commands a test scripts. */
function hostWith(managed: Record<string, (args: Obj) => unknown>) {
  const host = new FakeHost();
  const calls: { command: string; args: Obj }[] = [];
  const invokeRaw = host.invokeRaw.bind(host);
  host.invokeRaw = async (
    command: string,
    args: Record<string, unknown> = {},
  ) => {
    const answer = managed[command];
    if (!answer) return invokeRaw(command, args);
    calls.push({ command, args });
    await Promise.resolve();
    return answer(args);
  };
  return { host, calls };
}

function renderLink(
  managed: Record<string, (args: Obj) => unknown>,
  storage = rawStorage(),
  /** What the page's storage holds before the link is made. */
  stored: Record<string, string> = {},
) {
  const { host, calls } = hostWith(managed);
  const clock = globalClock();
  const env = testEnv({ clock, storage: memoryStore() });
  for (const [key, value] of Object.entries(stored))
    env.storage.set(key, value);
  const link = new ServerLink({
    host,
    storage: env.storage,
    rawStorage: () => storage,
    clock,
    random: Math.random,
    userAgent: "Mozilla/5.0 (X11; Linux x86_64)",
    fetch: (input, init) => fetch(input, init),
    WebSocket,
  });
  onTestFinished(() => link.dispose());
  const store = new RootStore({
    host,
    clock,
    storage: env.storage,
    effects: { apply: () => {} },
    setTitle: () => {},
    serverChat: () => isLive(link.getState().connection?.state),
  });
  const view = renderWithServices(
    <AppRoot store={store} isDesktop link={link} />,
    host,
    env,
  );
  return { ...view, link, host, calls, storage, env };
}

const PUBLIC = { resolver: "public-dns", names: [], suffix: "" };
const mode = () => screen.getByTestId("app-root").dataset.mode;
const field = (id: string, value: string) =>
  fireEvent.change(screen.getByTestId(id), { target: { value } });

describe("the connect form", () => {
  it("signs in to the test server and switches the shell to the server's channels and chat", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: {
        accounts: [
          { username: "ada", password: "password1", displayName: "Ada" },
        ],
      },
    });
    const r = renderLink({ managed_zone: () => PUBLIC });
    await act(() => r.link.start());
    expect(mode()).toBe("local");
    // Before anyone signs in, the header claims neither an address nor a presence.
    const status = () =>
      screen.getByTestId("sidebar").querySelector(".cv-sidebar-status")
        ?.textContent;
    expect(status()).toBe("Not connected");
    expect(screen.queryByTestId("presence-select")).toBeNull();
    field("connect-address", server.url);
    field("connect-username", " ada ");
    field("connect-password", "password1");
    fireEvent.click(screen.getByTestId("connect-submit"));
    await waitFor(() => expect(mode()).toBe("server"), { timeout: 5000 });
    await waitFor(() =>
      expect(
        screen
          .getByTestId("channel-list")
          .querySelectorAll("[data-channel-name]"),
      ).toHaveLength(2),
    );
    expect(within(screen.getByTestId("sidebar")).getByText("Ada")).toBeTruthy();
    expect(
      screen.getByTestId("connection-badge").getAttribute("aria-label"),
    ).toBe("Server: Connected");
    expect(status()).toMatch(/ · Connected$/);
    expect(screen.queryByTestId("connect-form")).toBeNull();
    expect(r.storage.data.get("corvalen:server-origin")).toBe(server.url);
    expect(r.env.storage.get(`corvalen.session.${server.url}`)).toMatch(
      /^tok_/,
    );

    chooseValue(screen.getByTestId("presence-select"), "away");
    await waitFor(() =>
      expect(chosenValue(screen.getByTestId("presence-select"))).toBe("away"),
    );
    expect(screen.getByTestId("online-count").textContent).toBe("1 online");
    expect(
      server
        .received()
        .requests.filter((q) => q.method === "presence.set")
        .map((q) => q.params),
    ).toEqual([{ state: "away" }]);

    fireEvent.click(
      within(screen.getByTestId("channel-list")).getByText("general"),
    );
    await waitFor(() => expect(screen.getByTestId("chat-view")).toBeTruthy());
    server.pushEvent("chat", {
      type: "message",
      message: {
        id: "msg-x",
        channelId: "ch-general",
        authorId: "someone",
        body: "hello from the server",
        sentAt: new Date().toISOString(),
        editedAt: null,
        reactions: [],
        attachments: [],
        replyToId: null,
      },
    });
    await waitFor(() =>
      expect(screen.getByText("hello from the server")).toBeTruthy(),
    );
    // Server channels never reach the local store.
    expect(r.host.callsOf("get_messages")).toEqual([]);
    expect(r.host.callsOf("mark_read")).toEqual([]);
  });

  it("channels are made on the server by those allowed to, and only the server's channels are shown", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: {
        accounts: [
          { username: "boss", password: "password1", roleIds: ["role-admin"] },
          { username: "ada", password: "password1" },
        ],
      },
    });
    const r = renderLink({ managed_zone: () => PUBLIC });
    await act(() => r.link.start());
    field("connect-address", server.url);
    field("connect-username", "ada");
    field("connect-password", "password1");
    fireEvent.click(screen.getByTestId("connect-submit"));
    await waitFor(() => expect(mode()).toBe("server"), { timeout: 5000 });
    await waitFor(() =>
      expect(r.link.getState().connection?.capabilities()).toEqual([
        "chat.send",
      ]),
    );
    expect(screen.queryByTestId("create-channel")).toBeNull();

    await act(() => r.link.logout());
    field("connect-username", "boss");
    field("connect-password", "password1");
    fireEvent.click(screen.getByTestId("connect-submit"));
    await waitFor(
      () =>
        expect(r.link.getState().connection?.capabilities()).toEqual([
          "administrator",
        ]),
      { timeout: 5000 },
    );
    expect(mode()).toBe("server");
    fireEvent.click(screen.getByTestId("create-channel"));
    fireEvent.change(screen.getByTestId("new-channel"), {
      target: { value: "briefing" },
    });
    fireEvent.submit(screen.getByTestId("new-channel").closest("form")!);
    await waitFor(() =>
      expect(
        screen
          .getByTestId("channel-list")
          .querySelector('[data-channel-name="briefing"]'),
      ).toBeTruthy(),
    );
    expect(
      server.core.store.channels.map((c: { name: string }) => c.name),
    ).toContain("briefing");
    expect(r.host.state.channels).toEqual([]);
  });

  it("a sign-out the server did not confirm is shown until a retry gets through", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: { accounts: [{ username: "ada", password: "password1" }] },
    });
    const r = renderLink({ managed_zone: () => PUBLIC });
    await act(() => r.link.start());
    field("connect-address", server.url);
    field("connect-username", "ada");
    field("connect-password", "password1");
    fireEvent.click(screen.getByTestId("connect-submit"));
    await waitFor(() => expect(mode()).toBe("server"), { timeout: 5000 });
    server.fault("deny", {
      path: "/auth/logout",
      status: 503,
      error: "unavailable",
    });
    await act(() => r.link.logout());
    expect(mode()).toBe("local");
    expect(screen.getByTestId("revocation-pending").textContent).toContain(
      "the server did not confirm that the session ended",
    );
    server.clearFaults();
    fireEvent.click(
      within(screen.getByTestId("revocation-pending")).getByRole("button"),
    );
    await waitFor(() =>
      expect(screen.queryByTestId("revocation-pending")).toBeNull(),
    );
    expect(
      server
        .received()
        .http.filter((h) => h.path === "/auth/logout")
        .map((h) => h.status),
    ).toEqual([503, 200]);
  });

  it("joins with a pasted invite that names the server", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: { registration: "invite", invites: { "WING-42": 1 } },
    });
    const r = renderLink({ managed_zone: () => PUBLIC });
    await act(() => r.link.start());
    fireEvent.click(screen.getByTestId("connect-invite"));
    field(
      "invite-text",
      `You're invited!\nInvite code: WING-42.\nServer address: ${server.url}`,
    );
    field("connect-username", "newpilot");
    field("connect-password", "password1");
    fireEvent.click(screen.getByTestId("invite-join"));
    await waitFor(() => expect(mode()).toBe("server"), { timeout: 5000 });
    expect(
      server.received().http.map((h) => [h.path, h.body.inviteCode, h.status]),
    ).toEqual([["/auth/register", "WING-42", 200]]);
  });

  it("a remembered session resumes at start; one the server has expired asks to sign in again", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: {
        accounts: [
          { username: "ada", password: "password1", displayName: "Ada" },
        ],
      },
    });
    const stored = rawStorage({ "corvalen:server-origin": server.url });
    const first = renderLink({ managed_zone: () => PUBLIC }, stored, {
      [`corvalen.session.${server.url}`]: server.issueToken("ada"),
    });
    // Before the link has started, the first screen already says it is connecting.
    expect(first.link.getState().connection).toBeNull();
    expect(screen.getByTestId("connection-badge").dataset.state).toBe(
      "connecting",
    );
    await act(() => first.link.start());
    await waitFor(() => expect(mode()).toBe("server"), { timeout: 5000 });
    expect(server.received().http).toEqual([]);
    first.unmount();
    first.link.dispose();

    const token = server.issueToken("ada");
    server.expireTokens(token);
    const second = renderLink({ managed_zone: () => PUBLIC }, stored);
    second.env.storage.set(`corvalen.session.${server.url}`, token);
    await act(() => second.link.start());
    await waitFor(() =>
      expect(screen.getByTestId("connect-error").textContent).toBe(
        "Your session has expired. Please sign in again.",
      ),
    );
    expect(second.env.storage.get(`corvalen.session.${server.url}`)).toBeNull();
    expect(mode()).toBe("local");
  });

  it("refuses a short password on register before anything is sent", async () => {
    const r = renderLink({ managed_zone: () => PUBLIC });
    await act(() => r.link.start());
    field("connect-username", "ada");
    field("connect-password", "abc");
    fireEvent.click(screen.getByTestId("connect-register"));
    await waitFor(() =>
      expect(screen.getByTestId("connect-error").textContent).toBe(
        "password: must be at least 8 characters",
      ),
    );
    expect(screen.getByTestId("connection-badge").dataset.state).toBe("error");
  });

  it("signs in to the address the field shows, also when the form renders again before its state has it", async () => {
    const r = renderLink({ managed_zone: () => PUBLIC });
    await act(() => r.link.start());
    // Text in the field that the form's change handler has not seen, as
    // happens while the page is still starting; the next fields render the
    // form again before the submit.
    const address = screen.getByTestId("connect-address") as HTMLInputElement;
    Object.getOwnPropertyDescriptor(
      HTMLInputElement.prototype,
      "value",
    )!.set!.call(address, "http://127.0.0.1:4999");
    field("connect-username", "ada");
    field("connect-password", "password1");
    expect(address.value).toBe("http://127.0.0.1:4999");
    fireEvent.click(screen.getByTestId("connect-submit"));
    expect(r.link.getState().address).toBe("http://127.0.0.1:4999");
  });

  it("checks the address before connecting", async () => {
    const r = renderLink({ managed_zone: () => PUBLIC });
    await act(() => r.link.start());
    field("connect-address", "http://example.com");
    field("connect-username", "ada");
    field("connect-password", "password1");
    fireEvent.click(screen.getByTestId("connect-submit"));
    expect(screen.getByTestId("connect-error").textContent).toContain(
      "only over https://",
    );
    field("connect-address", "http://example.com:1");
    expect(screen.queryByTestId("connect-error")).toBeNull();
    expect(r.link.getState().connection?.address).toBe("http://127.0.0.1:8787");
  });

  it("folds away and stays folded on the next start; a sign-in problem opens it again", async () => {
    const first = renderLink({ managed_zone: () => PUBLIC });
    await act(() => first.link.start());
    fireEvent.click(screen.getByTestId("connect-fold"));
    expect(screen.queryByTestId("connect-address")).toBeNull();
    expect(screen.getByTestId("connect-unfold").textContent).toBe("Sign in…");
    const remembered = first.env.storage.get("corvalen.connectForm.folded.v1");
    first.unmount();

    const again = renderLink({ managed_zone: () => PUBLIC }, undefined, {
      "corvalen.connectForm.folded.v1": remembered ?? "",
    });
    await act(() => again.link.start());
    expect(screen.queryByTestId("connect-address")).toBeNull();
    fireEvent.click(screen.getByTestId("connect-unfold"));
    field("connect-address", "http://example.com");
    field("connect-username", "ada");
    field("connect-password", "password1");
    fireEvent.click(screen.getByTestId("connect-submit"));
    fireEvent.click(screen.getByTestId("connect-fold"));
    // The refusal is still to be read, so the form does not fold over it.
    expect(screen.getByTestId("connect-error").textContent).toContain(
      "only over https://",
    );
  });

  it("reads an invite and asks for the address when it carries none", async () => {
    const { container } = renderLink({ managed_zone: () => PUBLIC });
    expect(await seriousViolations(container)).toEqual([]);
    fireEvent.click(screen.getByTestId("connect-invite"));
    field("invite-text", "127.0.0.1:8787");
    expect(screen.getByTestId("invite-status").textContent).toContain(
      "has no invite code",
    );
    field(
      "invite-text",
      "Invite code: WING-42).\nServer address: 127.0.0.1:8787",
    );
    expect(screen.getByTestId("invite-server").textContent).toBe(
      "Server: http://127.0.0.1:8787 · invite recognized",
    );
    field("invite-text", "WING-42");
    expect(screen.getByTestId("invite-address")).toBeTruthy();
    expect(screen.queryByTestId("invite-status")).toBeNull();
    expect(await seriousViolations(container)).toEqual([]);
  });
});

describe("the managed zone", () => {
  it("a managed name typed before the zone answers waits for it, and the connection is built once", async () => {
    let answer!: (zone: unknown) => void;
    const opened: string[] = [];
    const r = renderLink({
      managed_zone: () => new Promise((resolve) => (answer = resolve)),
      managed_http: (args) => {
        opened.push(`http ${args.name}${args.path}`);
        return { status: 401, json: { error: "unknownAccount" } };
      },
    });
    void r.link.start();
    field("connect-address", "Wing.Corvalen.Net");
    field("connect-username", "ada");
    field("connect-password", "password1");
    fireEvent.click(screen.getByTestId("connect-submit"));
    await act(async () => {});
    expect(r.link.getState().connection).toBeNull();
    expect(opened).toEqual([]);
    expect(r.storage.data.get("corvalen:server-origin")).toBe(
      "wing.corvalen.net",
    );
    const built: unknown[] = [];
    r.link.subscribe(() => {
      const c = r.link.getState().connection;
      if (c && !built.includes(c)) built.push(c);
    });
    await act(async () =>
      answer({ resolver: "local-zone", names: [], suffix: "corvalen.net" }),
    );
    await waitFor(() =>
      expect(opened).toEqual(["http wing.corvalen.net/auth/login"]),
    );
    expect(built).toHaveLength(1);
    await waitFor(() =>
      expect(screen.getByTestId("connect-error").textContent).toContain(
        "No account with that username",
      ),
    );
  });

  it("a zone that cannot be read is shown, and a managed name is not tried as a public address", async () => {
    const r = renderLink(
      { managed_zone: () => Promise.reject("the zone file is unreadable") },
      rawStorage({ "corvalen:server-origin": "wing.corvalen.net" }),
    );
    await act(() => r.link.start());
    expect(r.link.getState().connection).toBeNull();
    expect(screen.getByTestId("connect-error").textContent).toBe(
      "The managed zone could not be read, so a server name cannot be checked: the zone file is unreadable",
    );
  });

  it("a server nobody vouched for asks for an invite and its fingerprint, then connects again", async () => {
    let pinned = false;
    const r = renderLink(
      {
        managed_zone: () => ({
          resolver: "local-zone",
          names: ["wing.corvalen.net"],
          suffix: "",
        }),
        managed_open: () =>
          pinned
            ? Promise.reject(
                "wing.corvalen.net does not point at a server right now. Nothing was sent.",
              )
            : {
                id: null,
                firstContact: null,
                needsInvite: {
                  name: "wing.corvalen.net",
                  why: "Never seen before.",
                },
              },
        managed_review_invite: (args) => {
          if (args.invite !== "corvalen-invite:v1:good")
            throw "that invite is for other.net, and you are connecting to wing.corvalen.net. An invite is only good for the server it names.";
          return { name: args.name, usable: true };
        },
        managed_confirm_invite: (args) => {
          if (args.typedFingerprint !== "A1B2")
            throw "that is not the fingerprint this invite carries.";
          pinned = true;
          return { name: args.name, keyId: "k1", fingerprint: "A1B2" };
        },
        managed_close: () => null,
      },
      rawStorage({ "corvalen:server-origin": "wing.corvalen.net" }),
    );
    r.env.storage.set("corvalen.session.wing.corvalen.net", "tok-kept");
    await act(() => r.link.start());
    await waitFor(() =>
      expect(screen.getByTestId("trust-prompt")).toBeTruthy(),
    );
    expect(screen.getByTestId("trust-prompt").textContent).toContain(
      "Corvalen stopped before signing in to wing.corvalen.net.",
    );
    field("trust-invite", "corvalen-invite:v1:bad");
    fireEvent.click(screen.getByTestId("trust-check"));
    await waitFor(() =>
      expect(screen.getByTestId("trust-error").textContent).toContain(
        "only good for the server",
      ),
    );
    field("trust-invite", "corvalen-invite:v1:good");
    expect(screen.queryByTestId("trust-error")).toBeNull();
    fireEvent.click(screen.getByTestId("trust-check"));
    await waitFor(() =>
      expect(screen.getByTestId("trust-reviewed")).toBeTruthy(),
    );
    field("trust-fingerprint", "ffff");
    fireEvent.click(screen.getByTestId("trust-confirm"));
    await waitFor(() => expect(screen.getByTestId("trust-error")).toBeTruthy());
    expect(pinned).toBe(false);
    field("trust-fingerprint", "A1B2");
    fireEvent.click(screen.getByTestId("trust-confirm"));
    await waitFor(() =>
      expect(screen.queryByTestId("trust-prompt")).toBeNull(),
    );
    expect(
      r.calls.filter((c) => c.command === "managed_confirm_invite").at(-1)
        ?.args,
    ).toEqual({
      name: "wing.corvalen.net",
      invite: "corvalen-invite:v1:good",
      typedFingerprint: "A1B2",
    });
    await waitFor(() =>
      expect(
        r.calls.filter((c) => c.command === "managed_open").length,
      ).toBeGreaterThan(1),
    );
  });
});
