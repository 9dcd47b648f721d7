import { act, fireEvent, render } from "@testing-library/react";
import { useSyncExternalStore } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ServerConnection } from "../../base/connection/connection";
import { FakeHost } from "../../platform/host/fake";
import { manualClock, testEnv } from "../../test/env";
import { flush, online } from "../../test/connection";
import { useFollowed } from "../../ui/server/useConnection";
import { FollowCalls } from "../community/FollowCalls";
import { FollowPresence, typingAndNames } from "../community/FollowPresence";
import { ServerChat } from "./chat";
import { defaultPageSettings } from "../../base/settings/normalize";
import { renderWithServices } from "../../test/render";
import { ChatView, type ChatViewProps } from "../../ui/chat/ChatView";

/** Each probe's count of renders, none yet. */
const NONE = {
  whole: 0,
  pane: 0,
  typing: 0,
  log: 0,
  calls: 0,
  ops: 0,
  dock: 0,
  sidebar: 0,
};

/** Views of one connection, each counting its renders. */
function probes(conn: ServerConnection) {
  const drawn = { ...NONE };
  // What the sidebar's rooms show of the operations, as the test sets it.
  const rooms = { shown: "" };
  const chat = new ServerChat(conn, new FakeHost());
  const area = (name: "calls" | "ops" | "dock") =>
    function Area() {
      useFollowed([conn[name]]);
      drawn[name]++;
      return null;
    };
  const [Calls, Ops, Dock] = [area("calls"), area("ops"), area("dock")];
  function Whole() {
    useSyncExternalStore(
      (l) => conn.subscribe(l),
      () => conn.version,
    );
    drawn.whole++;
    return null;
  }
  function Log() {
    useSyncExternalStore(chat.subscribe, chat.getState);
    drawn.log++;
    return null;
  }
  render(
    <>
      <Whole />
      <FollowPresence connection={conn}>
        {() => {
          drawn.pane++;
          return null;
        }}
      </FollowPresence>
      <FollowPresence connection={conn} select={typingAndNames("c1")}>
        {() => {
          drawn.typing++;
          return null;
        }}
      </FollowPresence>
      <Log />
      <Calls />
      <Ops />
      <Dock />
      <FollowCalls
        connection={conn}
        clock={manualClock(0)}
        opsKey={() => rooms.shown}
      >
        {() => {
          drawn.sidebar++;
          return null;
        }}
      </FollowCalls>
    </>,
  );
  return { drawn, chat, rooms };
}

const presence = (userId: string, state: string) => ({
  type: "presence",
  presence: { userId, state, customStatus: null },
});

describe("views follow the area they draw", () => {
  it("a presence change, a chat message, a call, an operation or the dock redraws its views, not the shell", async () => {
    const t = await online();
    t.event(presence("u2", "online"));
    await act(flush);
    const { drawn, chat, rooms } = probes(t.conn);
    // The first page is never answered here: the log shows what arrives.
    act(() => void chat.open("c1"));
    await act(flush);
    const count = (change: () => void) =>
      act(async () => {
        const before = { ...drawn };
        change();
        await flush();
        return Object.fromEntries(
          Object.entries(drawn).map(([k, v]) => [
            k,
            v - before[k as keyof typeof drawn],
          ]),
        );
      });

    const none = NONE;
    // A known member's presence: the member pane only.
    expect(await count(() => t.event(presence("u2", "away")))).toEqual({
      ...none,
      pane: 1,
    });
    // A new member with a presence: "@" offers one more name.
    expect(await count(() => t.event(presence("u3", "online")))).toMatchObject({
      whole: 0,
      pane: 1,
      typing: 1,
    });
    // Typing in the open channel.
    expect(
      await count(() =>
        t.event({
          type: "typing",
          channelId: "c1",
          userId: "u2",
          typing: true,
        }),
      ),
    ).toMatchObject({ whole: 0, typing: 1, log: 0 });
    // A message: the log only, once for a burst of them.
    expect(
      await count(() => {
        for (let i = 0; i < 20; i++)
          t.event({
            type: "message",
            message: {
              id: `m${i}`,
              channelId: "c1",
              authorId: "u2",
              body: `hello ${i}`,
              sentAt: new Date(1_700_000_000_000 + i).toISOString(),
            },
          });
      }),
    ).toEqual({ ...none, log: 1 });
    expect(chat.getState().messages).toHaveLength(20);

    // Calls, operations and the dock: each its own views and the sidebar's,
    // never the shell.
    expect(
      await count(() =>
        t.event({
          type: "call",
          channelId: "c1",
          participants: [{ userId: "u2", joinedAt: "" }],
        }),
      ),
    ).toEqual({ ...none, calls: 1, sidebar: 1 });
    // An operations change redraws the sidebar only when its rooms change.
    expect(await count(() => t.answer("ops.snapshot", { seq: 1 }))).toEqual({
      ...none,
      ops: 1,
    });
    rooms.shown = "a net's members";
    expect(
      await count(() =>
        t.event({
          type: "opsEvent",
          event: {
            seq: 2,
            op: { type: "upsertCommsGroup", commsGroup: { id: "g1" } },
          },
        }),
      ),
    ).toEqual({ ...none, ops: 1, sidebar: 1 });
    expect(
      await count(() => t.answer("dock.snapshot", { lanes: ["ops"] })),
    ).toEqual({ ...none, dock: 1, sidebar: 1 });
    expect(t.conn.dock.data.lanes).toEqual(["ops"]);
    // The presence of someone in a call is what the sidebar's rooms show.
    expect(await count(() => t.event(presence("u2", "online")))).toEqual({
      ...none,
      pane: 1,
      sidebar: 1,
    });
    // The link going down is still everyone's news.
    expect(await count(() => t.conn.disconnect())).toMatchObject({
      whole: 1,
    });
  });
});

describe("a busy channel's log", () => {
  // Frames come when a test draws them, never on the real clock's time.
  const frames: FrameRequestCallback[] = [];
  beforeEach(() => {
    frames.length = 0;
    vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) =>
      frames.push(cb),
    );
    vi.stubGlobal("cancelAnimationFrame", () => {});
  });
  afterEach(() => void vi.unstubAllGlobals());
  const message = (i: number) => ({
    id: `m${String(i).padStart(5, "0")}`,
    channelId: "c1",
    authorId: `u${i % 3}`,
    body: `hello ${i}`,
    sentAt: new Date(1_700_000_000_000 + i * 1000).toISOString(),
  });
  const busyChannel = async (held: number) => {
    const t = await online();
    for (let i = 0; i < held; i++) t.conn.storeMessage(message(i));
    const chat = new ServerChat(t.conn, new FakeHost());
    act(() => void chat.open("c1"));
    const send = (from: number, count: number) =>
      act(async () => {
        for (let i = from; i < from + count; i++)
          t.event({ type: "message", message: message(i) });
        await flush();
      });
    return { chat, send, conn: t.conn };
  };
  const view = (chat: ServerChat, people?: ChatViewProps["people"]) => (
    <ChatView
      chat={chat}
      channelId="c1"
      channelName="c1"
      settings={defaultPageSettings()}
      profile={null}
      selfImage={null}
      nameOfChannel={() => "c1"}
      onOpenChannel={() => {}}
      people={people}
    />
  );
  // A log of 20 messages drawn on a clock of the test's own.
  const busyLog = async () => {
    const { chat, send, conn } = await busyChannel(20);
    const clock = manualClock(0);
    const { container } = renderWithServices(
      view(chat),
      undefined,
      testEnv({ clock }),
    );
    await act(flush);
    return { chat, send, conn, clock, container };
  };
  // Moves the page's clock on and lets what fell due settle.
  const later = (clock: ReturnType<typeof manualClock>, ms: number) =>
    act(async () => {
      clock.advance(ms);
      await flush();
    });
  // How many messages the log says it holds.
  const logged = (container: HTMLElement) =>
    Number(
      container
        .querySelector('[data-testid="message"]')
        ?.getAttribute("aria-setsize") ?? 0,
    );

  it("draws only the rows a batch of messages adds, however long the channel", async () => {
    const { chat, send } = await busyChannel(400);
    const clock = manualClock(0);
    // Each row asks for its author's name once as it is drawn.
    const named: string[] = [];
    const people = {
      selfId: "me",
      nameOf: (id: string) => {
        named.push(id);
        return id;
      },
    };
    renderWithServices(view(chat, people), undefined, testEnv({ clock }));
    await act(flush);
    expect(named.length).toBeGreaterThan(0);

    for (const batch of [1, 8]) {
      // Past the wait for the frame of the drawing before.
      clock.advance(1000);
      named.length = 0;
      const held = chat.getState().messages.length;
      await send(held, batch);
      expect(chat.getState().messages).toHaveLength(held + batch);
      // The batch's own rows and the one that stops being the tab stop;
      // the other rows drawn stay as they were.
      expect(named).toEqual(
        Array.from(
          { length: batch + 1 },
          (_, i) => message(held + i - 1).authorId,
        ),
      );
    }
  });

  // The frames asked for so far are drawn, each taking no time.
  const show = (clock: ReturnType<typeof manualClock>) =>
    act(async () => {
      for (const frame of frames.splice(0)) frame(clock.now());
      clock.advance(0);
      await flush();
    });

  it("draws what arrived during a drawing once the frame that shows it is drawn, and always the last", async () => {
    const { chat, send, clock, container } = await busyLog();
    expect(logged(container)).toBe(20);

    // After a quiet while, an arrival is drawn at once.
    await send(20, 1);
    expect(logged(container)).toBe(21);
    // The next ones wait for the frame that shows it, then come in one
    // drawing, however little time has passed.
    await send(21, 3);
    await send(24, 2);
    expect(logged(container)).toBe(21);
    await show(clock);
    expect(logged(container)).toBe(26);
    expect(chat.getState().messages).toHaveLength(26);

    // A window that draws no frames still follows, a little later.
    await send(26, 1);
    await later(clock, 99);
    expect(logged(container)).toBe(26);
    await later(clock, 1);
    expect(logged(container)).toBe(27);
  });

  it("lists a stream's messages for its drawings, not for every batch", async () => {
    const { send, conn, clock, container } = await busyLog();
    await send(20, 1);
    expect(logged(container)).toBe(21);
    // Each list of the channel's messages copies every one it holds.
    const listed = vi.spyOn(conn, "messagesIn");
    for (let batch = 0; batch < 10; batch++) await send(21 + batch, 1);
    await show(clock);
    expect(logged(container)).toBe(31);
    // Once to see that arrivals wait, once for their drawing.
    expect(listed).toHaveBeenCalledTimes(2);
  });

  it("draws arrivals while the user types as soon as when nobody does", async () => {
    const { send, clock, container } = await busyLog();
    clock.advance(1000);
    const key = () => act(() => void fireEvent.keyDown(document.body));

    // A key just pressed, its frame not drawn yet: arrivals do not wait for it.
    await key();
    await send(20, 2);
    expect(logged(container)).toBe(22);
    // Keys keep coming: what arrives meanwhile waits only for the frame of
    // the drawing before.
    await key();
    await send(22, 3);
    expect(logged(container)).toBe(22);
    await show(clock);
    expect(logged(container)).toBe(25);
  });
});
