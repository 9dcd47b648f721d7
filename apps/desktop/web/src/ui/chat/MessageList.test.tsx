import { screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { MessageInfo } from "../../platform/host/records";
import { renderWithServices } from "../../test/render";
import { ServicesProvider } from "../context";
import type { Author, MessageLook } from "./MessageItem";
import { MessageList, type MessageListProps } from "./MessageList";
import type { ChatPort } from "./port";

const message = (i: number, body = `line ${i}`): MessageInfo => ({
  id: `m${i}`,
  channelId: "c1",
  authorId: `u${i % 3}`,
  body,
  sentAt: new Date(Date.UTC(2026, 0, 1, 12, i)).toISOString(),
  editedAt: null,
  reactions: [],
  attachments: [],
  replyToId: null,
});

const look: MessageLook = {
  markdown: false,
  selfName: null,
  emojiSize: "normal",
  highlight: null,
  showTimestamps: true,
  timestampStyle: "short",
  showAvatars: false,
  now: Date.UTC(2026, 0, 1, 13),
  locale: "en",
};

/** The list with stable props whose rows are counted as they draw (each asks for its author once). */
function countedList(messages: MessageInfo[]) {
  const drawn: string[] = [];
  const chat = {} as ChatPort;
  const recent: string[] = [];
  const authorOf = (id: string): Author => {
    drawn.push(id);
    return { name: id, colour: null, image: null };
  };
  const props = (list: MessageInfo[]): MessageListProps => ({
    messages: list,
    hasMore: false,
    searching: false,
    grouping: false,
    lastSeenId: null,
    selfId: null,
    look,
    chat,
    recent,
    reducedMotion: true,
    authorOf,
  });
  const view = renderWithServices(<MessageList {...props(messages)} />);
  return {
    /** Shows the new list and answers how many rows were drawn for it. */
    show(next: MessageInfo[]): number {
      drawn.length = 0;
      view.rerender(
        <ServicesProvider value={view.services}>
          <MessageList {...props(next)} />
        </ServicesProvider>,
      );
      return drawn.length;
    },
  };
}

describe("message rows", () => {
  it("draws only the rows whose record changed", () => {
    const first = Array.from({ length: 30 }, (_, i) => message(i));
    const list = countedList(first);
    const rows = () => screen.getAllByTestId("message");
    expect(rows()).toHaveLength(30);

    // A new message: its row, and the one that stops being the tab stop.
    const arrived = [...first, message(30)];
    expect(list.show(arrived)).toBe(2);
    expect(rows()).toHaveLength(31);
    // Rows not drawn again still tell their place among all of them.
    for (const row of rows())
      expect(row.getAttribute("aria-setsize")).toBe("31");
    expect(rows()[30]!.getAttribute("aria-posinset")).toBe("31");

    // An edit gives one new record: only its row is drawn.
    const edited = arrived.map((m) =>
      m.id === "m7" ? { ...m, body: "changed", editedAt: m.sentAt } : m,
    );
    expect(list.show(edited)).toBe(1);
    expect(rows()[7]!.textContent).toContain("changed");

    // The same records again: nothing is drawn.
    expect(list.show([...edited])).toBe(0);
  });

  it("keeps a row that cannot be drawn to itself", () => {
    // A record that never went through the reader: its reactions are text.
    const broken = {
      ...message(1),
      reactions: "abc",
    } as unknown as MessageInfo;
    const quiet = console.error;
    console.error = () => {};
    try {
      countedList([message(0), broken, message(2)]);
    } finally {
      console.error = quiet;
    }
    expect(screen.getAllByTestId("message")).toHaveLength(2);
    expect(screen.getByTestId("boundary-message")).toBeTruthy();
  });
});
