// The community mode of the main surface against the test community server:
// the rail, categories, the member pane and cards, typing from another
// member, and the assigned comms bar's muted join.
import {
  act,
  fireEvent,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import { describe, expect, it, onTestFinished, vi } from "vitest";
import { startCommunityServer } from "../../../../../tests/community-server/index.mjs";
// @ts-expect-error: the server's own test client has no type declarations
import { signedIn } from "../../../../../tests/community-server/contract/client.mjs";
import { AppRoot } from "./AppRoot";
import { RootStore } from "./root/store";
import { ServerLink } from "./server/link";
import { isLive } from "./server/shell";
import { memoryStore } from "../base/env";
import { FakeHost } from "../platform/host/fake";
import { globalClock, testEnv } from "../test/env";
import { renderWithServices } from "../test/render";
import { seriousViolations } from "../test/axe";
import { Keybinds } from "../base/keybinds/keybinds";
import { KeybindsContext } from "../ui/keybinds/context";

// Counts the chat view's drawings, to tell what a message elsewhere redraws.
const chatViewDraws = vi.hoisted(() => ({ count: 0 }));
vi.mock("../ui/chat/ChatView", async (importOriginal) => {
  const real = await importOriginal<typeof import("../ui/chat/ChatView")>();
  return {
    ...real,
    ChatView: (props: Parameters<typeof real.ChatView>[0]) => {
      chatViewDraws.count++;
      return real.ChatView(props);
    },
  };
});

const PNG = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB";
const PUBLIC = { resolver: "public-dns", names: [], suffix: "" };

function renderCommunity() {
  const host = new FakeHost();
  const invokeRaw = host.invokeRaw.bind(host);
  host.invokeRaw = async (
    command: string,
    args: Record<string, unknown> = {},
  ) => (command === "managed_zone" ? PUBLIC : invokeRaw(command, args));
  const clock = globalClock();
  const env = testEnv({ clock, storage: memoryStore() });
  const raw = new Map<string, string>();
  const link = new ServerLink({
    host,
    storage: env.storage,
    rawStorage: () => ({
      getItem: (k) => raw.get(k) ?? null,
      setItem: (k, v) => void raw.set(k, v),
      removeItem: (k) => void raw.delete(k),
      key: (i) => [...raw.keys()][i] ?? null,
      get length() {
        return raw.size;
      },
    }),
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
    <KeybindsContext.Provider value={new Keybinds(env.storage)}>
      <AppRoot store={store} isDesktop link={link} />
    </KeybindsContext.Provider>,
    host,
    env,
  );
  return { ...view, link, host, store, env };
}

async function signIn(r: ReturnType<typeof renderCommunity>, url: string) {
  await act(() => r.store.start());
  await act(() => r.link.start());
  const field = (id: string, value: string) =>
    fireEvent.change(screen.getByTestId(id), { target: { value } });
  field("connect-address", url);
  field("connect-username", "ada");
  field("connect-password", "password1");
  fireEvent.click(screen.getByTestId("connect-submit"));
  await waitFor(
    () => expect(screen.getByTestId("app-root").dataset.mode).toBe("server"),
    { timeout: 5000 },
  );
}

const ACCOUNTS = [
  { username: "ada", password: "password1", displayName: "Ada", id: "acc-ada" },
  {
    username: "bob",
    password: "password1",
    displayName: "Bob",
    id: "acc-bob",
    roleIds: ["role-admin"],
  },
];

describe("community mode", () => {
  it("shows the rail, grouped channels, members with cards, and who is typing", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: {
        accounts: ACCOUNTS,
        channels: [
          {
            id: "ch-general",
            name: "general",
            kind: "text",
            categoryId: "cat-1",
            position: 0,
          },
          {
            id: "ch-ops",
            name: "ops",
            kind: "text",
            categoryId: "cat-1",
            position: 1,
          },
          {
            id: "vc-1",
            name: "Hangar",
            kind: "voice",
            categoryId: "",
            position: 0,
          },
        ],
        calls: { "vc-1": [{ userId: "acc-bob" }] },
        profiles: [
          {
            accountId: "acc-bob",
            callsign: "Viper",
            bio: "Flies escorts.",
            accentColor: "#3b82f6",
          },
        ],
      },
    });
    const r = renderCommunity();
    await signIn(r, server.url);

    // The identity refresh saves the community under its own name.
    await waitFor(() =>
      expect(r.store.getState().settings.savedCommunities).toEqual([
        expect.objectContaining({ key: server.url, name: "Test Wing" }),
      ]),
    );
    const entry = screen.getByTestId("rail-entry");
    expect(entry.getAttribute("aria-label")).toMatch(
      /^Test Wing — 127\.0\.0\.1:\d+, selected, connected, no unread messages$/,
    );

    // With no channel chosen yet, the first listed one opens and is remembered.
    await waitFor(() =>
      expect(
        r.env.storage.get(
          `corvalen.community.lastChannel.v1:${server.url.toLowerCase()}|acc-ada`,
        ),
      ).toBe("ch-general"),
    );
    expect(screen.getByTestId("chat-view")).toBeTruthy();
    const list = screen.getByTestId("channel-list");
    await waitFor(() => expect(within(list).getByText("General")).toBeTruthy());
    const rows = await within(list).findAllByTestId("room-row");
    expect(
      rows.map(
        (x) => x.querySelector('[data-testid="room-row-label"]')?.textContent,
      ),
    ).toEqual([
      expect.stringMatching(
        /^Bob, connected, in this voice channel for less than a minute$/,
      ),
    ]);

    fireEvent.click(within(list).getByText("general"));
    const pane = await screen.findByTestId("member-pane");
    await waitFor(() =>
      expect(within(pane).getAllByTestId("member-row")).toHaveLength(2),
    );

    // Bob types in general from another client: the line names him.
    const bob = await signedIn(server, "bob", { password: "password1" });
    onTestFinished(() => bob.close());
    await bob.request("typing.set", { channelId: "ch-general", typing: true });
    await waitFor(() =>
      expect(screen.getByTestId("typing-line").textContent).toBe(
        "Bob is typing…",
      ),
    );

    // A click pins Bob's card, with his callsign and his server profile.
    const bobRow = within(pane)
      .getAllByTestId("member-row")
      .find((x) => x.dataset.member === "acc-bob")!;
    fireEvent.click(bobRow);
    const card = await screen.findByTestId("member-card");
    expect(card.getAttribute("role")).toBe("dialog");
    await waitFor(() => expect(within(card).getByText("Viper")).toBeTruthy());
    expect(within(card).getByText("Flies escorts.")).toBeTruthy();
    expect(within(card).getByText(/In Hangar/)).toBeTruthy();
    expect(await seriousViolations(document.body)).toEqual([]);
    fireEvent.keyDown(card, { key: "Escape" });
    expect(screen.queryByTestId("member-card")).toBeNull();

    // The member menu: mention is offered for the open text channel.
    fireEvent.contextMenu(bobRow);
    const menu = screen.getByTestId("member-menu");
    fireEvent.click(within(menu).getByText("Mention in #general"));
    await waitFor(() =>
      expect(
        (screen.getByTestId("composer-input") as HTMLTextAreaElement).value,
      ).toBe("@Bob "),
    );
  });

  it("adds a community to the rail, refuses a duplicate, and switches to it and back", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: { accounts: ACCOUNTS },
    });
    const r = renderCommunity();
    await signIn(r, server.url);
    await waitFor(() =>
      expect(r.store.getState().settings.savedCommunities).toHaveLength(1),
    );

    fireEvent.click(screen.getByTestId("rail-add"));
    const field = screen.getByTestId("rail-add-field");
    fireEvent.change(field, { target: { value: server.url.toUpperCase() } });
    fireEvent.click(screen.getByTestId("rail-add-submit"));
    expect(screen.getByRole("alert").textContent).toMatch(
      /is already on your rail\.$/,
    );
    fireEvent.change(field, { target: { value: "127.0.0.1:9" } });
    fireEvent.click(screen.getByTestId("rail-add-submit"));
    await waitFor(() =>
      expect(screen.getAllByTestId("rail-entry")).toHaveLength(2),
    );
    const other = screen.getAllByTestId("rail-entry")[1]!;
    expect(
      other.querySelector(".cv-community-rail-icon")?.getAttribute("data-text"),
    ).toBe(":9");

    fireEvent.click(other);
    await waitFor(() =>
      expect(r.link.getState().address).toBe("http://127.0.0.1:9"),
    );
    expect(screen.getByTestId("app-root").dataset.mode).toBe("local");
    fireEvent.click(screen.getAllByTestId("rail-entry")[0]!);
    // Back on the first server, its remembered session resumes by itself.
    await waitFor(
      () => expect(screen.getByTestId("app-root").dataset.mode).toBe("server"),
      { timeout: 5000 },
    );
  });

  it("offers the assigned net and joins it muted", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: {
        accounts: ACCOUNTS,
        channels: [
          { id: "ch-general", name: "general", kind: "text" },
          { id: "vc-alpha", name: "Alpha net", kind: "voice" },
        ],
        ops: {
          operations: [
            {
              id: "op-1",
              name: "Night Watch",
              status: "live",
              autoJoin: "prompt",
            },
          ],
          participations: [
            {
              operationId: "op-1",
              accountId: "acc-ada",
              rsvp: "yes",
              checkedInAt: "2026-03-01T18:00:00Z",
            },
          ],
          commsGroups: [
            {
              id: "g-1",
              operationId: "op-1",
              name: "Alpha net",
              kind: "custom",
              channelId: "vc-alpha",
              channelKind: "voice",
              memberIds: ["acc-ada"],
            },
          ],
        },
      },
    });
    const r = renderCommunity();
    await signIn(r, server.url);
    const bar = await screen.findByTestId("comms-bar", {}, { timeout: 5000 });
    expect(bar.textContent).toContain(
      "Your assigned net for Night Watch is Alpha net.",
    );
    fireEvent.click(within(bar).getByTestId("comms-join"));
    await waitFor(
      () =>
        expect(screen.getByTestId("comms-bar").textContent).toContain(
          "Connected to Alpha net — you are muted.",
        ),
      { timeout: 5000 },
    );
    expect(
      server
        .received()
        .requests.filter((q) => q.method === "call.join")
        .map((q) => q.params),
    ).toEqual([{ channelId: "vc-alpha" }]);
    const panel = await screen.findByTestId(
      "call-panel",
      {},
      { timeout: 5000 },
    );
    expect(panel.textContent).toContain("Mic muted");
    // The dock's active operation sits under the sections and opens it.
    const current = await screen.findByTestId(
      "current-operation",
      {},
      { timeout: 5000 },
    );
    expect(current.textContent).toMatch(/^Current operationNight WatchLive/);
    // Checked in and answered: nothing on the dock needs the user.
    expect(screen.queryByTestId("nav-dock-attention")).toBeNull();
    fireEvent.click(current);
    await waitFor(() =>
      expect(screen.getByTestId("section-operations")).toBeTruthy(),
    );
  });

  it.each([
    ["operations", "channel", "ch-ops"],
    ["dock", "dock", null],
  ] as const)(
    "signed in over %s, the remembered channel is chosen and the section becomes %s",
    async (before, after, open) => {
      const server = await startCommunityServer({
        cleanup: onTestFinished,
        seed: {
          accounts: ACCOUNTS,
          channels: [
            { id: "ch-general", name: "general", kind: "text", position: 0 },
            { id: "ch-ops", name: "ops", kind: "text", position: 1 },
          ],
        },
      });
      const r = renderCommunity();
      r.env.storage.set(
        `corvalen.community.lastChannel.v1:${server.url.toLowerCase()}|acc-ada`,
        "ch-ops",
      );
      await act(() => r.store.start());
      act(() => r.store.navigate(before));
      await signIn(r, server.url);
      await waitFor(() => expect(r.store.getState().section).toBe(after));
      await waitFor(() =>
        expect(r.store.getState().activeChannelId).toBe(open),
      );
      if (before === "dock") {
        // Chosen, not opened: leaving the dock for another section stays there.
        act(() => r.store.navigate("calendar"));
        expect(r.store.getState().section).toBe("calendar");
        expect(r.store.getState().activeChannelId).toBeNull();
      }
    },
  );

  it("signed in over an open local channel, tells the server nothing of it and opens the remembered channel", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: {
        accounts: ACCOUNTS,
        channels: [
          { id: "ch-general", name: "general", kind: "text", position: 0 },
          { id: "ch-ops", name: "ops", kind: "text", position: 1 },
        ],
      },
    });
    const r = renderCommunity();
    const lastKey = `corvalen.community.lastChannel.v1:${server.url.toLowerCase()}|acc-ada`;
    r.env.storage.set(lastKey, "ch-ops");
    await act(() => r.store.start());
    await act(async () => void (await r.store.createChannel("notes")));
    const local = r.store.getState().activeChannelId;
    expect(local).toMatch(/^chn_/);

    await signIn(r, server.url);
    await waitFor(() =>
      expect(r.store.getState().activeChannelId).toBe("ch-ops"),
    );
    expect(r.env.storage.get(lastKey)).toBe("ch-ops");
    const reads = async () =>
      (await server.received()).requests
        .filter((q) => q.method === "channel.read")
        .map((q) => q.params);
    await waitFor(async () =>
      expect(await reads()).toEqual([{ channelId: "ch-ops" }]),
    );
    const requests = (await server.received()).requests;
    expect(
      requests.filter((q) => JSON.stringify(q.params ?? null).includes(local!)),
    ).toEqual([]);
  });

  it("does not pull the user out of a section chosen while the channels were still coming in", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: { accounts: ACCOUNTS, channels: [] },
    });
    const r = renderCommunity();
    await signIn(r, server.url);
    act(() => r.store.navigate("calendar"));
    const bob = await signedIn(server, "bob", { password: "password1" });
    onTestFinished(() => bob.close());
    await bob.request("channel.create", { name: "late" });
    const list = screen.getByTestId("channel-list");
    await waitFor(() => expect(within(list).getByText("late")).toBeTruthy(), {
      timeout: 5000,
    });
    expect(r.store.getState().section).toBe("calendar");
    expect(r.store.getState().activeChannelId).toBeNull();
  });

  it("counts on the dock's entry what needs the user", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: {
        accounts: ACCOUNTS,
        channels: [{ id: "ch-general", name: "general", kind: "text" }],
        ops: {
          operations: [{ id: "op-1", name: "Night Watch", status: "live" }],
          // Neither answered nor checked in: two things need her.
          participations: [
            { operationId: "op-1", accountId: "acc-ada", rsvp: "none" },
          ],
        },
      },
    });
    const r = renderCommunity();
    await signIn(r, server.url);
    const badge = await screen.findByTestId(
      "nav-dock-attention",
      {},
      { timeout: 5000 },
    );
    expect(badge.closest("button")?.dataset.testid).toBe("nav-dock");
    expect(badge.textContent).toBe("22 things need you");
    expect(badge.title).toBe("2 things need you");
  });

  it("fills the own card from the local profile where the server has none", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: {
        accounts: ACCOUNTS,
        channels: [{ id: "ch-general", name: "general", kind: "text" }],
      },
    });
    const r = renderCommunity();
    const avatarKey = `${"a".repeat(64)}.png`;
    const bannerKey = `${"b".repeat(64)}.png`;
    r.host.state.media.set(avatarKey, "data:image/png;base64,QVZB");
    r.host.state.media.set(bannerKey, "data:image/png;base64,QkFO");
    r.host.state.profile = {
      id: "usr-1",
      displayName: "Ada",
      createdAt: "2026-01-01T00:00:00Z",
      avatarColor: "#aa3355",
      customStatus: null,
      bio: "Flies tankers.",
      avatarImageKey: avatarKey,
      bannerImageKey: bannerKey,
      revision: 1,
      updatedAt: "2026-01-01T00:00:00Z",
      sync: [],
    };
    await signIn(r, server.url);
    const pane = await screen.findByTestId(
      "member-pane",
      {},
      { timeout: 5000 },
    );
    const own = await waitFor(() => {
      const row = within(pane)
        .getAllByTestId("member-row")
        .find((x) => x.dataset.member === "acc-ada");
      expect(row).toBeTruthy();
      return row!;
    });
    fireEvent.click(own);
    const card = await screen.findByTestId("member-card");
    await waitFor(() =>
      expect(within(card).getByText("Flies tankers.")).toBeTruthy(),
    );
    await waitFor(() =>
      expect(card.querySelector("img.cv-avatar")?.getAttribute("src")).toBe(
        "data:image/png;base64,QVZB",
      ),
    );
    expect(
      card.querySelector(".cv-member-card-banner img")?.getAttribute("src"),
    ).toBe("data:image/png;base64,QkFO");
    expect(card.textContent).not.toContain("keeps their profile private");
  });
});

describe("the chat source follows the community", () => {
  const CHANNELS = [
    { id: "ch-general", name: "general", kind: "text", position: 0 },
    { id: "ch-ops", name: "ops", kind: "text", position: 1 },
    { id: "ch-log", name: "log", kind: "text", position: 2 },
  ];
  const message = (id: string, channelId: string, body: string) => ({
    id,
    channelId,
    authorId: "acc-bob",
    body,
    sentAt: new Date().toISOString(),
    editedAt: null,
    reactions: [],
    attachments: [],
    replyToId: null,
  });
  const serverIds = CHANNELS.map((c) => c.id);
  // Ada signed in to the seeded server with "general" open in the chat view.
  const signedInToGeneral = async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: { accounts: ACCOUNTS, channels: CHANNELS },
    });
    const r = renderCommunity();
    await signIn(r, server.url);
    fireEvent.click(
      await within(screen.getByTestId("channel-list")).findByText("general"),
    );
    await waitFor(() => expect(screen.getByTestId("chat-view")).toBeTruthy());
    return { server, r };
  };

  it("lands on a server channel after signing in from a local one; stepping and recents keep to the server's channels", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: { accounts: ACCOUNTS, channels: CHANNELS },
    });
    const r = renderCommunity();
    await act(() => r.store.start());
    await act(async () => void (await r.store.createChannel("notes")));
    const local = r.store.getState().activeChannelId!;
    expect(local).toBeTruthy();

    await signIn(r, server.url);
    await waitFor(() =>
      expect(serverIds).toContain(r.store.getState().activeChannelId),
    );
    await waitFor(() => expect(screen.getByTestId("chat-view")).toBeTruthy());
    expect(screen.queryByTestId("chat-error")).toBeNull();

    const visited = new Set<string>();
    for (let i = 0; i < 3; i++) {
      const from = r.store.getState().activeChannelId;
      fireEvent.keyDown(window, { key: "j", code: "KeyJ", ctrlKey: true });
      await waitFor(() =>
        expect(r.store.getState().activeChannelId).not.toBe(from),
      );
      visited.add(r.store.getState().activeChannelId!);
    }
    expect([...visited].sort()).toEqual([...serverIds].sort());
    const places = screen.queryByTestId("places")?.textContent ?? "";
    expect(places).not.toContain(local);
    expect(places).not.toContain("notes");
  });

  it("a signed-in account pins the current place and unpins it from the list", async () => {
    await signedInToGeneral();
    fireEvent.click(screen.getByTestId("nav-settings"));
    fireEvent.click(await screen.findByTestId("pin-current"));
    fireEvent.click(screen.getByTestId("nav-profile"));
    const places = within(screen.getByTestId("places"));
    expect(places.getByRole("button", { name: "Pin # general" })).toBeTruthy();
    fireEvent.click(places.getByRole("button", { name: "Unpin Settings" }));
    expect(screen.getByTestId("pin-current").textContent).toBe("Pin: Profile");
  });

  it("switching community leaves nothing of the old one; without an account no place is kept", async () => {
    const { server, r } = await signedInToGeneral();
    const userKey = r.store.getState().userKey;
    expect(userKey).toMatch(/\|acc-ada$/);
    server.pushEvent("chat", {
      type: "message",
      message: message("m-ops", "ch-ops", "@Ada ops need you"),
    });
    await waitFor(() =>
      expect(screen.getByTestId("notify-badge")).toBeTruthy(),
    );

    fireEvent.click(screen.getByTestId("rail-add"));
    fireEvent.change(screen.getByTestId("rail-add-field"), {
      target: { value: "127.0.0.1:9" },
    });
    fireEvent.click(screen.getByTestId("rail-add-submit"));
    await waitFor(() =>
      expect(screen.getAllByTestId("rail-entry")).toHaveLength(2),
    );
    fireEvent.click(screen.getAllByTestId("rail-entry")[1]!);
    await waitFor(() =>
      expect(r.link.getState().address).toBe("http://127.0.0.1:9"),
    );
    const s = r.store.getState();
    expect(s).toMatchObject({
      section: "dock",
      activeChannelId: null,
      userKey: null,
      pins: [],
      recents: [],
    });
    expect(s.history.back).toEqual([]);
    expect(screen.queryByTestId("notify-badge")).toBeNull();

    // A pin made now belongs to no account: the old account's list is untouched.
    const before = r.env.storage.get(`corvalen.nav.pins.v1:${userKey}`);
    act(() => r.store.togglePin({ section: "calendar" }));
    expect(r.env.storage.get(`corvalen.nav.pins.v1:${userKey}`)).toBe(before);
  });

  it("after sign-out no place is read or written under the old account", async () => {
    const { r } = await signedInToGeneral();
    act(() => r.store.togglePin({ section: "calendar" }));
    const userKey = r.store.getState().userKey!;
    const stored = () => [
      r.env.storage.get(`corvalen.nav.pins.v1:${userKey}`),
      r.env.storage.get(`corvalen.nav.recents.v1:${userKey}`),
    ];
    const before = stored();
    expect(before[0]).toContain("calendar");
    expect(before[1]).toContain("ch-general");

    await act(() => r.link.logout());
    await waitFor(() => expect(r.store.getState().userKey).toBeNull());
    expect(r.store.getState()).toMatchObject({ pins: [], recents: [] });
    act(() => r.store.navigate("missions"));
    act(() => r.store.togglePin({ section: "missions" }));
    expect(stored()).toEqual(before);
  });

  it("counts messages into another channel on its entry without drawing the channel shown again", async () => {
    const { server } = await signedInToGeneral();
    const bob = await signedIn(server, "bob", { password: "password1" });
    onTestFinished(() => bob.close());
    const badge = () =>
      screen
        .getByTestId("channel-list")
        .querySelector('[data-channel-name="ops"] .cv-badge')?.textContent;
    const say = async (n: number) => {
      await bob.request("message.send", {
        channelId: "ch-ops",
        body: `ops ${n}`,
        replyToId: null,
        attachments: [],
      });
      await waitFor(() => expect(badge()).toBe(String(n)));
    };
    // The first one teaches the author's name, which the shell draws.
    await say(1);
    const drawn = chatViewDraws.count;
    for (let n = 2; n <= 5; n++) await say(n);
    expect(chatViewDraws.count - drawn).toBe(0);
  });

  it("puts the New divider before messages that came while the user was elsewhere", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: { accounts: ACCOUNTS, channels: CHANNELS },
    });
    const r = renderCommunity();
    await signIn(r, server.url);
    const bob = await signedIn(server, "bob", { password: "password1" });
    onTestFinished(() => bob.close());
    const say = (body: string) =>
      bob.request("message.send", {
        channelId: "ch-general",
        body,
        replyToId: null,
        attachments: [],
      });
    fireEvent.click(
      await within(screen.getByTestId("channel-list")).findByText("general"),
    );
    await say("seen before");
    await waitFor(() =>
      expect(
        within(screen.getByTestId("message-list")).getByText("seen before"),
      ).toBeTruthy(),
    );
    expect(screen.queryByTestId("new-divider")).toBeNull();

    act(() => r.store.navigate("calendar"));
    // Leaving sends the channel's waiting read mark: it lands first.
    await waitFor(() =>
      expect(server.core.store.readMarks.get("acc-ada ch-general")).toBe(1),
    );
    const away = await say("came while away");
    // Away from the channel, its unread count rises instead of being wiped.
    const badge = () =>
      screen
        .getByTestId("channel-list")
        .querySelector('[data-channel-name="general"] .cv-badge')?.textContent;
    await waitFor(() => expect(badge()).toBe("1"));
    fireEvent.click(
      within(screen.getByTestId("channel-list")).getByText("general"),
    );
    await waitFor(() =>
      expect(
        within(screen.getByTestId("message-list")).getByText("came while away"),
      ).toBeTruthy(),
    );
    const divider = screen.getByTestId("new-divider");
    expect(divider.nextElementSibling?.getAttribute("data-message-id")).toBe(
      away.id,
    );
    await waitFor(() => expect(badge()).toBeUndefined());
  });

  it("attaches files in a server channel: the records go with the message, a refused file is said", async () => {
    const { server, r } = await signedInToGeneral();
    r.host.state.files.set("/home/me/map.png", PNG);
    r.host.state.files.set("/home/me/fake.png", "data:text/plain,hello");
    r.host.on("plugin:dialog|open", () => [
      "/home/me/map.png",
      "/home/me/fake.png",
    ]);
    fireEvent.click(screen.getByTestId("attach-files"));
    const chips = await screen.findByRole("list", { name: "Attached files" });
    expect(chips.textContent).toContain("map.png");
    expect(chips.textContent).not.toContain("fake.png");
    expect(screen.getByTestId("chat-error").textContent).toMatch(
      /does not match image\/png/,
    );

    // An empty body with a file sends.
    fireEvent.click(screen.getByTestId("send"));
    await waitFor(() =>
      expect(screen.queryByRole("list", { name: "Attached files" })).toBeNull(),
    );
    const sent = server
      .received()
      .requests.find((q) => q.method === "message.send");
    expect(sent?.params).toMatchObject({
      channelId: "ch-general",
      body: "",
      attachments: [{ name: "map.png", mime: "image/png" }],
    });
    expect(await screen.findByTestId("attachment-image")).toBeTruthy();
  });

  it("a send the dropped link never answered waits in the outbox and goes out once after reconnecting", async () => {
    const { server } = await signedInToGeneral();
    const sends = () =>
      server.received().requests.filter((q) => q.method === "message.send");
    server.fault("hang", { method: "message.send" });
    const input = screen.getByTestId("composer-input");
    fireEvent.change(input, { target: { value: "through the storm" } });
    fireEvent.click(screen.getByTestId("send"));
    await waitFor(() => expect(sends()).toHaveLength(1));
    server.clearFaults();
    server.dropConnections();

    await waitFor(
      () =>
        expect(
          within(screen.getByTestId("message-list")).getByText(
            "through the storm",
          ),
        ).toBeTruthy(),
      { timeout: 10000 },
    );
    expect((input as HTMLTextAreaElement).value).toBe("");
    expect(screen.queryByTestId("chat-error")).toBeNull();
    expect(sends()).toHaveLength(2);
    expect(sends()[1]!.idempotencyKey).toBe(sends()[0]!.idempotencyKey);
    expect(screen.queryByTestId("queued")).toBeNull();
  });

  it("offers Delete only on the user's own messages and says a refusal in a sentence", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: { accounts: ACCOUNTS, channels: CHANNELS },
    });
    const r = renderCommunity();
    await signIn(r, server.url);
    const bob = await signedIn(server, "bob", { password: "password1" });
    onTestFinished(() => bob.close());
    fireEvent.click(
      await within(screen.getByTestId("channel-list")).findByText("general"),
    );
    const theirs = await bob.request("message.send", {
      channelId: "ch-general",
      body: "from bob",
      replyToId: null,
      attachments: [],
    });
    fireEvent.change(await screen.findByTestId("composer-input"), {
      target: { value: "from ada" },
    });
    fireEvent.click(screen.getByTestId("send"));
    const list = screen.getByTestId("message-list");
    const item = async (text: string) =>
      (await within(list).findByText(text)).closest("article")!;
    const actions = async (text: string) =>
      within(await item(text))
        .getAllByRole("button")
        .map((b) => b.getAttribute("aria-label"));
    expect(await actions("from ada")).toContain("Delete");
    expect(await actions("from bob")).not.toContain("Delete");

    server.fault("deny", {
      method: "message.react",
      code: 403,
      message: "channel locked: ERR_PERM_0x1f",
    });
    const row = await item("from bob");
    expect(row.dataset.messageId).toBe(theirs.id);
    fireEvent.click(within(row).getByRole("button", { name: "Add reaction" }));
    fireEvent.click(
      screen.getByTestId("emoji-picker").querySelector(".cv-emoji-cell")!,
    );
    expect((await screen.findByTestId("chat-error")).textContent).toBe(
      "You are not allowed to do that in this channel.",
    );
  });
});
