import { act, fireEvent, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { MessageInfo } from "../../platform/host/records";
import { renderWithServices } from "../../test/render";
import { ServicesProvider } from "../context";
import { MessageList } from "../chat/MessageList";
import type { ChatPort } from "../chat/port";
import { type PaneMember, MemberPane } from "../community/MemberPane";
import { memberGroups } from "../../base/community/memberGroups";
import { useRef } from "react";
import { WindowedList } from "./WindowedList";

// Without a layout engine every row counts at its estimate, so the view is
// moved by setting the scroll position and announcing the scroll.
const scrollTo = (el: HTMLElement, top: number) =>
  act(() => {
    el.scrollTop = top;
    fireEvent.scroll(el);
  });

const members = (online: number, offline: number): PaneMember[] =>
  Array.from({ length: online + offline }, (_, i) => ({
    id: `m${String(i).padStart(5, "0")}`,
    name: `Member ${String(i).padStart(5, "0")}`,
    presence: i < online ? "online" : "offline",
    roleColour: null,
    roleName: null,
    statusText: "",
    game: null,
    image: null,
  }));

const pane = (list: PaneMember[]) =>
  renderWithServices(
    <MemberPane
      members={memberGroups(list)}
      hidden={false}
      width={240}
      onHidden={() => {}}
      onWidth={() => {}}
    />,
  );

const places = () =>
  screen
    .getAllByTestId("member-row")
    .map((row) => row.closest("li")!)
    .map((li) => [
      li.querySelector(".cv-member-name")!.textContent,
      li.getAttribute("aria-posinset"),
      li.getAttribute("aria-setsize"),
    ]);

describe("a long member list", () => {
  it("draws the rows near the view, each with its place in its group", () => {
    pane(members(1200, 800));
    const first = places();
    expect(first.length).toBeLessThan(60);
    expect(first[0]).toEqual(["Member 00000", "1", "1200"]);
    expect(first[1]).toEqual(["Member 00001", "2", "1200"]);
    expect(screen.getByText("Online — 1200")).toBeTruthy();

    // Far down, into the offline group: its rows count from its own start.
    scrollTo(screen.getByTestId("member-pane"), 44 * 1500);
    const far = places();
    expect(far.length).toBeLessThan(60);
    const [name, at, of] = far[0]!;
    expect(of).toBe("800");
    expect(name).toBe(`Member ${String(1199 + Number(at)).padStart(5, "0")}`);
    expect(Number(at)).toBeGreaterThan(250);
    expect(Number(at)).toBeLessThan(320);
    // Both headings stay, whatever is in view.
    expect(screen.getByText("Online — 1200")).toBeTruthy();
    expect(screen.getByText("Offline — 800")).toBeTruthy();
  });

  it("keeps the focused row, the same element, while it is scrolled out and back", () => {
    pane(members(2000, 0));
    const row = screen.getAllByTestId("member-row")[3]!;
    act(() => row.focus());
    const box = screen.getByTestId("member-pane");
    scrollTo(box, 44 * 1000);
    expect(row.isConnected).toBe(true);
    expect(document.activeElement).toBe(row);
    expect(places()).toContainEqual(["Member 00003", "4", "2000"]);
    scrollTo(box, 0);
    expect(screen.getAllByTestId("member-row")[3]).toBe(row);
    expect(document.activeElement).toBe(row);
  });
});

const message = (i: number): MessageInfo => ({
  id: `msg${i}`,
  channelId: "c",
  authorId: i % 2 ? "a" : "b",
  body: `body ${i}`,
  sentAt: new Date(Date.UTC(2026, 0, 1, 12, 0, i)).toISOString(),
  editedAt: null,
  reactions: [],
  attachments: [],
  replyToId: null,
});

describe("a long message log", () => {
  it("walks from the keys across rows not drawn, each message placed for screen readers", async () => {
    const all = Array.from({ length: 1000 }, (_, i) => message(i));
    renderWithServices(
      <MessageList
        messages={all}
        hasMore={false}
        searching={false}
        grouping={false}
        lastSeenId={null}
        selfId={null}
        look={{
          markdown: false,
          selfName: null,
          emojiSize: "normal",
          highlight: null,
          showTimestamps: false,
          timestampStyle: "short",
          showAvatars: false,
          now: Date.UTC(2026, 0, 1, 13),
          locale: "en",
        }}
        chat={{} as ChatPort}
        recent={[]}
        reducedMotion
        authorOf={(id) => ({ name: id, colour: null, image: null })}
      />,
    );
    const drawn = () => screen.getAllByTestId("message");
    expect(drawn().length).toBeLessThan(80);
    // The log follows the newest message, which is its one tab stop.
    const last = drawn().find((m) => m.tabIndex === 0)!;
    expect(last.dataset.messageId).toBe("msg999");
    expect(last.getAttribute("aria-posinset")).toBe("1000");
    expect(last.getAttribute("aria-setsize")).toBe("1000");

    const user = userEvent.setup();
    act(() => last.focus());
    await user.keyboard("{Home}");
    const first = document.activeElement as HTMLElement;
    expect(first.dataset.messageId).toBe("msg0");
    expect(first.getAttribute("aria-posinset")).toBe("1");
    expect(drawn().filter((m) => m.tabIndex === 0)).toEqual([first]);
    await user.keyboard("{ArrowDown}{ArrowDown}");
    expect((document.activeElement as HTMLElement).dataset.messageId).toBe(
      "msg2",
    );
    await user.keyboard("{End}");
    expect((document.activeElement as HTMLElement).dataset.messageId).toBe(
      "msg999",
    );
    expect(
      within(screen.getByTestId("message-list")).getAllByTestId("message")
        .length,
    ).toBeLessThan(80);
  });
});

function Operations({ chosen }: { chosen: string }) {
  const box = useRef<HTMLDivElement>(null);
  const items = Array.from({ length: 2000 }, (_, i) => `op${i}`);
  return (
    <div ref={box} data-testid="box">
      <WindowedList
        items={items}
        keyOf={(id) => id}
        estimate={50}
        scroller={box}
        keepKey={chosen}
      >
        {(id) => <button type="button">{id}</button>}
      </WindowedList>
    </div>
  );
}

describe("a windowed list", () => {
  it("keeps a row that cannot be drawn to itself", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    renderWithServices(
      <WindowedList
        items={["a", "b", "c"]}
        keyOf={(id) => id}
        estimate={20}
        rowArea="entry"
      >
        {(id) => {
          if (id === "b") throw new Error("not drawable");
          return <span>{id}</span>;
        }}
      </WindowedList>,
    );
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual(
      ["a", expect.any(String), "c"],
    );
    expect(screen.getByTestId("boundary-entry")).toBeTruthy();
  });

  it("keeps the chosen item drawn far from the view, in its place", () => {
    renderWithServices(<Operations chosen="op1500" />);
    const items = () =>
      screen
        .getAllByRole("listitem")
        .map((li) => [li.textContent, li.getAttribute("aria-posinset")]);
    expect(items()[0]).toEqual(["op0", "1"]);
    expect(items()).toContainEqual(["op1500", "1501"]);
    expect(items().length).toBeLessThan(60);
    scrollTo(screen.getByTestId("box"), 50 * 1000);
    expect(items()).toContainEqual(["op1000", "1001"]);
    expect(items()).not.toContainEqual(["op0", "1"]);
    // Spacers stand in for the rest: the list keeps its whole height.
    const spacers = [...screen.getByRole("list").children].filter(
      (li) => li.getAttribute("role") === "presentation",
    ) as HTMLElement[];
    const drawnCount = items().length;
    expect(
      spacers.reduce((sum, li) => sum + parseFloat(li.style.height), 0),
    ).toBe(50 * (2000 - drawnCount));
  });
});

describe("a walked list in a page that scrolls", () => {
  it("finds the page's scroller, and the keys reach every item, the focused one kept", async () => {
    const items = Array.from({ length: 2000 }, (_, i) => `card${i}`);
    renderWithServices(
      <div data-testid="page" style={{ overflowY: "auto" }}>
        <section>
          <WindowedList items={items} keyOf={(id) => id} estimate={90} walk>
            {(id) => <button type="button">{id}</button>}
          </WindowedList>
        </section>
      </div>,
    );
    const drawn = () => screen.getAllByRole("listitem");
    const place = (el: Element) => [
      el.textContent,
      el.getAttribute("aria-posinset"),
    ];
    expect(drawn().length).toBeLessThan(100);
    // One tab stop; the keys move it.
    expect(
      drawn()
        .filter((li) => li.tabIndex === 0)
        .map(place),
    ).toEqual([["card0", "1"]]);
    const user = userEvent.setup();
    act(() => drawn()[0]!.focus());
    await user.keyboard("{End}");
    const last = document.activeElement as HTMLElement;
    expect(place(last)).toEqual(["card1999", "2000"]);
    await user.keyboard("{ArrowUp}");
    const held = document.activeElement as HTMLElement;
    expect(place(held)).toEqual(["card1998", "1999"]);
    // Keys inside an item are its own.
    act(() => held.querySelector("button")!.focus());
    await user.keyboard("{Home}");
    expect(document.activeElement).toBe(held.querySelector("button"));

    scrollTo(screen.getByTestId("page"), 0);
    expect(place(drawn()[0]!)).toEqual(["card0", "1"]);
    expect(held.isConnected).toBe(true);
    expect(drawn().length).toBeLessThan(100);
  });

  it("keeps the row walked to in view while rows around it settle, until the reader scrolls", async () => {
    const items = Array.from({ length: 2000 }, (_, i) => `card${i}`);
    renderWithServices(
      <div data-testid="page" style={{ overflowY: "auto" }}>
        <WindowedList items={items} keyOf={(id) => id} estimate={90} walk>
          {(id) => <button type="button">{id}</button>}
        </WindowedList>
      </div>,
    );
    const page = screen.getByTestId("page");
    const user = userEvent.setup();
    act(() => screen.getAllByRole("listitem")[0]!.focus());
    await user.keyboard("{End}");
    const last = document.activeElement as HTMLElement;
    expect(last.getAttribute("aria-posinset")).toBe("2000");

    // Rows drawn since have pushed it below the view's bottom edge.
    const revealed = vi.fn();
    last.scrollIntoView = revealed;
    const rect = (top: number, bottom: number) => ({ top, bottom }) as DOMRect;
    vi.spyOn(page, "getBoundingClientRect").mockReturnValue(rect(0, 600));
    vi.spyOn(last, "getBoundingClientRect").mockReturnValue(rect(620, 710));
    scrollTo(page, 90 * 1990);
    expect(revealed).toHaveBeenCalledWith({ block: "nearest" });

    // Once the reader turns the wheel, the view is theirs.
    revealed.mockClear();
    fireEvent.wheel(page);
    scrollTo(page, 90 * 1900);
    expect(revealed).not.toHaveBeenCalled();
  });
});

describe("rows measured as they are drawn", () => {
  it.each([
    // Taller than estimated: the rows drawn still fill the view, so the
    // measuring draws nothing again.
    { height: 30, drawings: 1, rows: 58 },
    // Shorter: the view needs rows not drawn yet, and gets them.
    { height: 10, drawings: 2, rows: 61 },
  ])(
    "rows $height px tall where 20 was guessed",
    ({ height, drawings, rows }) => {
      // Every drawn row lays out `tall` px (first at its estimate).
      let tall = 20;
      vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockImplementation(
        function (this: HTMLElement) {
          return this.dataset.windowKey === undefined ? 0 : tall;
        },
      );
      const drawn = new Map<string, number>();
      const Box = ({ fresh }: { fresh: boolean }) => {
        const box = useRef<HTMLDivElement>(null);
        // Fresh rows in view take the place of the first five.
        const items = Array.from({ length: 1000 }, (_, i) =>
          fresh && i < 5 ? `new${i}` : `i${i}`,
        );
        return (
          <div ref={box}>
            <WindowedList
              items={items}
              keyOf={(id) => id}
              estimate={20}
              scroller={box}
            >
              {(id) => {
                drawn.set(id, (drawn.get(id) ?? 0) + 1);
                return <span>{id}</span>;
              }}
            </WindowedList>
          </div>
        );
      };
      const view = renderWithServices(<Box fresh={false} />);
      tall = height;
      view.rerender(
        <ServicesProvider value={view.services}>
          <Box fresh />
        </ServicesProvider>,
      );
      const items = screen.getAllByRole("listitem");
      expect(items.filter((li) => li.dataset.windowKey).length).toBe(rows);
      expect(drawn.get("new0")).toBe(drawings);
      // The spacer below stands for the rows not drawn, at their estimate.
      const spacer = screen.getByRole("list").lastElementChild as HTMLElement;
      expect(parseFloat(spacer.style.height)).toBe(20 * (1000 - rows));
    },
  );
});
