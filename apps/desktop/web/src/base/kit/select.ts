export interface SelectOption {
  value: string;
  label: string;
  /** The reason this option cannot be chosen; none when it can. */
  unavailable?: string | null;
  /** Cannot be chosen, with no reason to show (a native option's `disabled`). */
  disabled?: boolean;
}

const available = (o: SelectOption) => !o.unavailable && !o.disabled;

/** Options whose label or value contains the trimmed, lower-cased query. */
export function filterOptions(
  options: SelectOption[],
  query: string,
): SelectOption[] {
  const q = query.trim().toLowerCase();
  if (!q) return options;
  return options.filter(
    (o) =>
      o.label.toLowerCase().includes(q) || o.value.toLowerCase().includes(q),
  );
}

export function firstAvailable(options: SelectOption[]): number {
  return options.findIndex(available);
}

export function lastAvailable(options: SelectOption[]): number {
  for (let i = options.length - 1; i >= 0; i--)
    if (available(options[i]!)) return i;
  return -1;
}

/** The active option when opening: the selected one if it can be chosen, else the first that can. */
export function openingIndex(
  options: SelectOption[],
  value: string,
  fromEnd = false,
): number {
  if (fromEnd) return lastAvailable(options);
  const selected = options.findIndex((o) => o.value === value);
  return selected >= 0 && available(options[selected]!)
    ? selected
    : firstAvailable(options);
}

/** The next (step 1) or previous (step -1) option that can be chosen, wrapping; -1 when none can. */
export function stepIndex(
  options: SelectOption[],
  from: number,
  step: 1 | -1,
): number {
  const n = options.length;
  for (let k = 1; k <= n; k++) {
    const i = (((from + step * k) % n) + n) % n;
    if (available(options[i]!)) return i;
  }
  return -1;
}

/**
 * The option that typed text points at, as a native list finds it: the first
 * available one from `from` on (wrapping) whose label starts with the text.
 * Pressing one letter again moves on to the next option starting with it.
 */
export function typeAheadIndex(
  options: SelectOption[],
  typed: string,
  from: number,
): number {
  const text = typed.toLowerCase();
  if (!text) return -1;
  const repeated = [...text].every((c) => c === text[0]);
  const prefix = repeated ? text[0]! : text;
  // A fresh search starts on the active option itself, so "ch" stays on
  // "Charlie" after "c" found it; a repeated letter moves past it.
  const start = repeated ? from + 1 : Math.max(from, 0);
  const n = options.length;
  for (let k = 0; k < n; k++) {
    const i = (((start + k) % n) + n) % n;
    const o = options[i]!;
    if (available(o) && o.label.trim().toLowerCase().startsWith(prefix))
      return i;
  }
  return -1;
}
