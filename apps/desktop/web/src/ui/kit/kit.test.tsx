import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import type { SelectOption } from "../../base/kit/select";
import { renderWithServices } from "../../test/render";
import { AlertDialog } from "./AlertDialog";
import { ErrorBoundary } from "./ErrorBoundary";
import { HelpArea, HelpButton, HelpModeProvider, HelpText } from "./help";
import { Avatar } from "./identity";
import { Select } from "./Select";

function Controlled({
  options,
  onChange = () => {},
}: {
  options: SelectOption[];
  onChange?: (v: string) => void;
}) {
  const [value, setValue] = useState(options[0]?.value ?? "");
  return (
    <Select
      label="Fruit"
      value={value}
      options={options}
      onChange={(v) => {
        onChange(v);
        setValue(v);
      }}
      data-testid="fruit"
    />
  );
}

const fruit: SelectOption[] = [
  { value: "a", label: "Apple" },
  { value: "b", label: "Banana", unavailable: "Out of season" },
  { value: "c", label: "Cherry" },
];

describe("Select", () => {
  it("moves with the arrow keys, skipping unavailable options and wrapping, and chooses with Enter", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    renderWithServices(<Controlled options={fruit} onChange={onChange} />);
    const trigger = screen.getByTestId("fruit");
    trigger.focus();
    await user.keyboard("{ArrowDown}");
    expect(screen.getByRole("listbox")).toBeTruthy();
    await user.keyboard("{ArrowDown}{Enter}");
    expect(onChange).toHaveBeenLastCalledWith("c");
    expect(document.activeElement).toBe(trigger);
    expect(trigger.textContent).toContain("Cherry");
    await user.keyboard("{ArrowDown}{ArrowDown}{Enter}");
    expect(onChange).toHaveBeenLastCalledWith("a");
  });

  it("opens with no active option when nothing can be chosen, and Enter chooses nothing", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    renderWithServices(
      <Controlled
        options={fruit.map((o) => ({ ...o, unavailable: "no" }))}
        onChange={onChange}
      />,
    );
    screen.getByTestId("fruit").focus();
    await user.keyboard("{Enter}{Enter}");
    expect(onChange).not.toHaveBeenCalled();
    expect(screen.getByRole("listbox")).toBeTruthy();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("filters a searchable list and says when nothing matches", async () => {
    const user = userEvent.setup();
    renderWithServices(
      <Select
        label="Fruit"
        value="a"
        options={fruit}
        onChange={() => {}}
        searchable
      />,
    );
    await user.click(screen.getByRole("combobox", { name: "Fruit" }));
    const filter = screen.getByLabelText("Filter Fruit");
    expect(document.activeElement).toBe(filter);
    await user.type(filter, "zz");
    expect(screen.getByText("No matches.")).toBeTruthy();
  });

  it("takes native <option> children, finds by typing, and is chosen by pointer", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    function Native() {
      const [v, setV] = useState("");
      return (
        <label>
          Ship
          <Select
            value={v}
            onChange={(next) => {
              onChange(next);
              setV(next);
            }}
          >
            <option value="">—</option>
            {["Cutlass", "Carrack", "Hornet"].map((n) => (
              <option key={n} value={n.toLowerCase()}>
                {n} {1}
              </option>
            ))}
            <option value="x" disabled>
              Idris
            </option>
          </Select>
        </label>
      );
    }
    renderWithServices(<Native />);
    const box = screen.getByRole("combobox", { name: /Ship/ });
    box.focus();
    // Typing opens the list on the first hit; more letters narrow it down.
    await user.keyboard("ca");
    expect(box.getAttribute("aria-expanded")).toBe("true");
    await user.keyboard("r{Enter}");
    expect(onChange).toHaveBeenLastCalledWith("carrack");
    expect(box.textContent).toBe("Carrack 1");
    await user.keyboard("{End}");
    expect(box.getAttribute("aria-activedescendant")).toBe(
      screen.getByRole("option", { name: "Hornet 1" }).id,
    );
    await user.keyboard("{Home}{Enter}");
    expect(onChange).toHaveBeenLastCalledWith("");
    await user.click(box);
    await user.click(screen.getByRole("option", { name: "Idris" }));
    expect(screen.getByRole("listbox")).toBeTruthy();
    await user.click(screen.getByRole("option", { name: "Hornet 1" }));
    expect(onChange).toHaveBeenLastCalledWith("hornet");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(document.activeElement).toBe(box);
  });
});

describe("AlertDialog", () => {
  it("focuses the primary action, keeps Tab inside and cancels with Escape", async () => {
    const user = userEvent.setup();
    const onCancel = vi.fn();
    renderWithServices(
      <AlertDialog
        title="Delete channel?"
        actions={[{ label: "Delete", tone: "primary", onClick: () => {} }]}
        onCancel={onCancel}
      />,
    );
    expect(document.activeElement?.textContent).toBe("Delete");
    await user.keyboard("{Tab}");
    expect(document.activeElement?.textContent).toBe("Cancel");
    await user.keyboard("{Tab}");
    expect(document.activeElement?.textContent).toBe("Delete");
    await user.keyboard("{Escape}");
    expect(onCancel).toHaveBeenCalledOnce();
  });
});

describe("help", () => {
  it("shows no help button in an area without help texts", () => {
    renderWithServices(
      <HelpArea>
        <HelpButton section="Chat" />
      </HelpArea>,
    );
    expect(screen.queryByTestId("help-button")).toBeNull();
  });

  it("lists the area's texts in its panel and hides them visually in compact mode", async () => {
    const user = userEvent.setup();
    renderWithServices(
      <HelpModeProvider mode="compact">
        <HelpArea>
          <HelpButton section="Chat" />
          <HelpText label="Threads" text="Replies stay with their message." />
        </HelpArea>
      </HelpModeProvider>,
    );
    expect(screen.getByText("Replies stay with their message.").className).toBe(
      "cv-visually-hidden",
    );
    const button = screen.getByTestId("help-button");
    expect(button.getAttribute("title")).toBe("Show the explanations for Chat");
    await user.click(button);
    expect(screen.getByRole("dialog", { name: "Chat — help" })).toBeTruthy();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(button);
  });
});

describe("Avatar", () => {
  it("shows a data image, else initials on the given or the name colour", () => {
    renderWithServices(
      <>
        <Avatar
          id="u1"
          name="Ada Lovelace"
          image="data:image/png;base64,AAAA"
        />
        <Avatar
          id="u2"
          name="ops_lead"
          image="https://example.invalid/a.png"
          colour="#123456"
        />
      </>,
    );
    expect(screen.getByRole("img", { name: "Ada Lovelace" }).tagName).toBe(
      "IMG",
    );
    const initials = screen.getByRole("img", { name: "ops_lead" });
    expect(initials.textContent).toBe("LE");
    expect(initials.style.background).toBe("rgb(18, 52, 86)");
  });
});

describe("ErrorBoundary", () => {
  function Row({ value }: { value: unknown }) {
    if (typeof value !== "string") throw new Error("not text");
    return <li>{value}</li>;
  }

  it("keeps a failing part to itself and comes back when its keys change", async () => {
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    function Screen() {
      const [value, setValue] = useState<unknown>(12345);
      return (
        <>
          <ErrorBoundary area="log" resetKeys={[value]}>
            <Row value={value} />
          </ErrorBoundary>
          <ul>
            {["a", 5, "c"].map((v, i) => (
              <ErrorBoundary key={i} area="row" variant="row">
                <Row value={v} />
              </ErrorBoundary>
            ))}
          </ul>
          <button onClick={() => setValue("fixed")}>fix</button>
        </>
      );
    }
    renderWithServices(<Screen />);
    expect(screen.getByTestId("boundary-log").textContent).toContain(
      "This part of the window could not be shown.",
    );
    expect(screen.getByText("a")).toBeTruthy();
    expect(screen.getByText("c")).toBeTruthy();
    expect(screen.getByTestId("boundary-row").textContent).toContain(
      "This item could not be shown.",
    );
    await userEvent.click(screen.getByText("fix"));
    expect(screen.queryByTestId("boundary-log")).toBeNull();
    expect(screen.getByText("fixed")).toBeTruthy();
    quiet.mockRestore();
  });
});
