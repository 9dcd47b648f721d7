import type { KeyboardEvent } from "react";

/** Arrow keys move within a radio group with wrap-around, Home and End go to the ends. */
export function radioKey(
  e: KeyboardEvent<HTMLElement>,
  count: number,
  index: number,
  choose: (i: number) => void,
): void {
  let next: number;
  switch (e.key) {
    case "ArrowRight":
    case "ArrowDown":
      next = (index + 1) % count;
      break;
    case "ArrowLeft":
    case "ArrowUp":
      next = (index - 1 + count) % count;
      break;
    case "Home":
      next = 0;
      break;
    case "End":
      next = count - 1;
      break;
    default:
      return;
  }
  e.preventDefault();
  choose(next);
  const group = e.currentTarget.closest('[role="radiogroup"]');
  const radios = group?.querySelectorAll<HTMLElement>('[role="radio"]');
  radios?.[next]?.focus();
}
