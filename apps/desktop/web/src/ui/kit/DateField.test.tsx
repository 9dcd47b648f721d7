import { act, fireEvent, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import {
  addMonths,
  parseDate,
  parseTime,
  weekStartOf,
} from "../../base/kit/dates";
import { renderWithServices } from "../../test/render";
import { Combobox } from "./Combobox";
import { DateInput, DateTimeInput } from "./DateField";

describe("typed dates and times", () => {
  it.each([
    ["2026-03-02", "2026-03-02"],
    ["2026-3-2", "2026-03-02"],
    [" 2.3.2026 ", "2026-03-02"],
    ["2024-02-29", "2024-02-29"],
    ["2026-02-29", null],
    ["2026-13-01", null],
    ["2026-00-10", null],
    ["0000-01-01", null],
    ["2026/03/02", null],
    ["", null],
  ])("date %j reads as %j", (text, want) => expect(parseDate(text)).toBe(want));

  it.each([
    ["19:30", "19:30"],
    ["9:05", "09:05"],
    ["930", "09:30"],
    ["09.30", "09:30"],
    ["00:00", "00:00"],
    ["24:00", null],
    ["12:60", null],
    ["9:5", null],
    ["noon", null],
  ])("time %j reads as %j", (text, want) => expect(parseTime(text)).toBe(want));

  it("keeps a month's end within the shorter month, and weeks start as the locale has them", () => {
    expect(addMonths("2026-01-31", 1)).toBe("2026-02-28");
    expect(addMonths("2024-03-31", -1)).toBe("2024-02-29");
    expect(addMonths("2026-12-15", 1)).toBe("2027-01-15");
    expect(weekStartOf("en-US")).toBe(0);
    expect(weekStartOf("de-DE")).toBe(1);
  });
});

function Controlled({
  start,
  onChange,
  kind = "date",
  min,
  max,
}: {
  start: string;
  onChange(v: string): void;
  kind?: "date" | "datetime";
  min?: string;
  max?: string;
}) {
  const [value, setValue] = useState(start);
  const change = (v: string) => {
    onChange(v);
    setValue(v);
  };
  return (
    <>
      {kind === "date" ? (
        <DateInput
          aria-label="When"
          value={value}
          onChange={change}
          min={min}
          max={max}
          data-testid="when"
        />
      ) : (
        <DateTimeInput
          aria-label="When"
          value={value}
          onChange={change}
          data-testid="when"
        />
      )}
      <button type="button" onClick={() => setValue("")}>
        clear
      </button>
    </>
  );
}

const focusedDay = () => (document.activeElement as HTMLElement).dataset.day;

describe("DateInput", () => {
  it("moves through the month page with the keys and picks with Enter (weeks from Sunday in en-US)", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    renderWithServices(<Controlled start="2026-03-15" onChange={onChange} />);
    await user.click(screen.getByRole("button", { name: "Choose date" }));
    const dialog = screen.getByRole("dialog", { name: "March 2026" });
    expect(dialog.querySelector("th")?.textContent).toBe("Sun");
    expect(focusedDay()).toBe("2026-03-15");
    const steps: [string, string][] = [
      ["{ArrowRight}", "2026-03-16"],
      ["{ArrowDown}", "2026-03-23"],
      ["{ArrowUp}{ArrowLeft}", "2026-03-15"],
      ["{PageDown}", "2026-04-15"],
      ["{Home}", "2026-04-12"],
      ["{End}", "2026-04-18"],
      ["{PageUp}{PageUp}", "2026-02-18"],
    ];
    for (const [keys, day] of steps) {
      await user.keyboard(keys);
      expect(focusedDay()).toBe(day);
    }
    expect(screen.getByRole("dialog").getAttribute("aria-labelledby")).toBe(
      screen.getByText("February 2026").id,
    );
    await user.keyboard("{Enter}");
    expect(onChange).toHaveBeenLastCalledWith("2026-02-18");
    expect(screen.queryByRole("dialog")).toBeNull();
    const input = screen.getByTestId("when") as HTMLInputElement;
    expect(document.activeElement).toBe(input);
    expect(input.value).toBe("2026-02-18");

    // Escape closes and changes nothing; the month buttons page too.
    await user.click(screen.getByRole("button", { name: "Choose date" }));
    await user.click(screen.getByRole("button", { name: "Next month" }));
    expect(screen.getByText("March 2026")).toBeTruthy();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(onChange).toHaveBeenCalledTimes(1);

    // Tabbing out of the month closes it too.
    await user.click(screen.getByRole("button", { name: "Choose date" }));
    await user.tab();
    await user.tab();
    await user.tab();
    await user.tab();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("takes typed dates in the form's format, gives '' for what names no day or lies out of bounds", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    renderWithServices(
      <Controlled
        start=""
        onChange={onChange}
        min="2026-03-10"
        max="2026-03-20"
      />,
    );
    const input = screen.getByTestId("when") as HTMLInputElement;
    await user.type(input, "2026-3-12");
    expect(onChange).toHaveBeenLastCalledWith("2026-03-12");
    await user.tab();
    expect(input.value).toBe("2026-03-12");
    expect(input.getAttribute("aria-invalid")).toBeNull();

    for (const text of ["2026-02-30", "2026-03-09", "soon"]) {
      await user.clear(input);
      await user.type(input, text);
      expect(onChange).toHaveBeenLastCalledWith("");
      expect(input.getAttribute("aria-invalid")).toBe("true");
      // The text stays as typed for the user to mend.
      expect(input.value).toBe(text);
    }

    // The page opens within the bounds; days out of them show, but cannot
    // be picked.
    onChange.mockClear();
    await user.click(screen.getByRole("button", { name: "Choose date" }));
    expect(focusedDay()).toBe("2026-03-20");
    const early = screen.getByRole("button", {
      name: "Monday, March 9, 2026",
    });
    expect(early.getAttribute("aria-disabled")).toBe("true");
    await user.click(early);
    await user.keyboard("{ArrowRight}{Enter}");
    expect(onChange).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("opens the month upward near the window's bottom, and places it again when the window changes", async () => {
    const user = userEvent.setup();
    const size = (height: number) =>
      Object.defineProperty(window, "innerHeight", {
        value: height,
        configurable: true,
      });
    const height = window.innerHeight;
    const rect = vi
      .spyOn(Element.prototype, "getBoundingClientRect")
      .mockReturnValue(new DOMRect(10, 560, 190, 30));
    try {
      size(600);
      renderWithServices(<Controlled start="2026-03-15" onChange={() => {}} />);
      await user.click(screen.getByRole("button", { name: "Choose date" }));
      const dialog = screen.getByRole("dialog");
      // 320 high (a page without layout), 4 above the box at 560.
      expect(dialog.style.top).toBe("236px");
      size(1000);
      act(() => {
        window.dispatchEvent(new Event("resize"));
      });
      expect(dialog.style.top).toBe("594px");
    } finally {
      rect.mockRestore();
      size(height);
    }
  });

  it("combines a date and a time into the datetime-local format, '' until both are there", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    renderWithServices(
      <Controlled start="" onChange={onChange} kind="datetime" />,
    );
    const date = screen.getByTestId("when-date") as HTMLInputElement;
    const time = screen.getByTestId("when-time") as HTMLInputElement;
    await user.type(date, "2026-03-02");
    expect(onChange).not.toHaveBeenCalled();
    await user.type(time, "19:3");
    expect(onChange).not.toHaveBeenCalled();
    expect(time.getAttribute("aria-invalid")).toBe("true");
    await user.type(time, "0");
    expect(onChange).toHaveBeenLastCalledWith("2026-03-02T19:30");
    expect(screen.getByTestId("when").dataset.value).toBe("2026-03-02T19:30");
    await user.clear(time);
    expect(onChange).toHaveBeenLastCalledWith("");
    await user.type(time, "0800");
    expect(onChange).toHaveBeenLastCalledWith("2026-03-02T08:00");

    // A form that clears its value clears both boxes.
    await user.click(screen.getByRole("button", { name: "clear" }));
    expect(date.value).toBe("");
    expect(time.value).toBe("");
  });
});

function Zone({ onChange }: { onChange(v: string): void }) {
  const [value, setValue] = useState("");
  return (
    <form onSubmit={(e) => e.preventDefault()}>
      <Combobox
        aria-label="Time zone"
        value={value}
        suggestions={[
          "UTC",
          "Europe/Berlin",
          "Europe/London",
          "America/New_York",
        ]}
        onChange={(v) => {
          onChange(v);
          setValue(v);
        }}
        data-testid="zone"
      />
    </form>
  );
}

describe("Combobox", () => {
  it("filters its suggestions as the text is typed and takes one with the keys", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    renderWithServices(<Zone onChange={onChange} />);
    const input = screen.getByRole("combobox", { name: "Time zone" });
    await user.type(input, "europe");
    const names = () => screen.getAllByRole("option").map((o) => o.textContent);
    expect(names()).toEqual(["Europe/Berlin", "Europe/London"]);
    await user.keyboard("{ArrowDown}{ArrowDown}");
    expect(input.getAttribute("aria-activedescendant")).toBe(
      screen.getAllByRole("option")[1]!.id,
    );
    await user.keyboard("{Enter}");
    expect(onChange).toHaveBeenLastCalledWith("Europe/London");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(input.getAttribute("aria-expanded")).toBe("false");

    // "new york" finds the zone written with an underscore.
    await user.clear(input);
    await user.type(input, "new york");
    expect(names()).toEqual(["America/New_York"]);
    // Escape closes the list and keeps the text, which may be anything.
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(onChange).toHaveBeenLastCalledWith("new york");

    // The button shows every suggestion; a click takes one.
    fireEvent.click(screen.getByRole("button", { name: "Show suggestions" }));
    expect(names()).toHaveLength(4);
    await act(async () => {
      fireEvent.click(screen.getByRole("option", { name: "UTC" }));
    });
    expect(onChange).toHaveBeenLastCalledWith("UTC");
  });
});
