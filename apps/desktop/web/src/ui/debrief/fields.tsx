import type { ReactNode } from "react";
import { Select } from "../kit/Select";

/** A choice of the debrief forms: the label above its list. */
export function LabelledSelect({
  label,
  value,
  onChange,
  options,
  testId,
  title,
}: {
  label: ReactNode;
  value: string;
  onChange(value: string): void;
  options: readonly (readonly [value: string, text: string])[];
  testId?: string;
  title?: string;
}) {
  return (
    <label className="cv-field-label">
      {label}
      <Select
        className="gu-input"
        value={value}
        title={title}
        data-testid={testId}
        onChange={(v) => onChange(v)}
      >
        {options.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </Select>
    </label>
  );
}

/** A one-line text field of the debrief forms: the label above it. */
export function LabelledInput({
  label,
  value,
  onChange,
  maxLength,
  testId,
}: {
  label: ReactNode;
  value: string;
  onChange(value: string): void;
  maxLength: number;
  testId?: string;
}) {
  return (
    <label className="cv-field-label">
      {label}
      <input
        className="gu-input"
        maxLength={maxLength}
        value={value}
        data-testid={testId}
        onChange={(e) => onChange(e.target.value)}
      />
    </label>
  );
}

/** A row of toggle chips, one per value, pressed while the value is chosen. */
export function ChipGroup<T extends string>({
  label,
  values,
  chosen,
  onToggle,
  text,
}: {
  label: string;
  values: readonly T[];
  chosen: readonly string[];
  onToggle(value: T): void;
  text(value: T): string;
}) {
  return (
    <div role="group" aria-label={label} className="cv-debrief-chips">
      {values.map((v) => (
        <button
          key={v}
          type="button"
          className="cv-toggle-chip"
          aria-pressed={chosen.includes(v)}
          onClick={() => onToggle(v)}
        >
          {text(v)}
        </button>
      ))}
    </div>
  );
}
