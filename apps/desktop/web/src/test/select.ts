import { fireEvent } from "@testing-library/react";

/** The options of an open kit select, found through the list its trigger controls. */
function openOptions(trigger: HTMLElement): HTMLElement[] {
  if (trigger.getAttribute("aria-expanded") !== "true")
    fireEvent.click(trigger);
  const id = trigger.getAttribute("aria-controls");
  const list = id ? document.getElementById(id) : null;
  if (!list)
    throw new Error(
      `the select ${trigger.dataset.testid ?? trigger.id} did not open`,
    );
  return [...list.querySelectorAll<HTMLElement>('[role="option"]')];
}

/** Chooses the option holding the value as a user would: opens the select and clicks it. */
export function chooseValue(trigger: HTMLElement, value: string): void {
  const options = openOptions(trigger);
  const option = options.find((o) => o.dataset.value === value);
  if (!option)
    throw new Error(
      `no option "${value}" among ${JSON.stringify(options.map((o) => o.dataset.value))}`,
    );
  fireEvent.click(option);
}

/** What a kit select offers (values, or the shown labels), read by opening it and closing it again. */
export function offered(
  trigger: HTMLElement,
  what: "value" | "label" = "value",
): string[] {
  const options = openOptions(trigger);
  const out = options.map((o) =>
    what === "value" ? (o.dataset.value ?? "") : (o.textContent ?? ""),
  );
  fireEvent.keyDown(trigger, { key: "Escape" });
  return out;
}

/** The value a kit select holds. */
export const chosenValue = (trigger: HTMLElement): string | null =>
  trigger.getAttribute("data-value");
