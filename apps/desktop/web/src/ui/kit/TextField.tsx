import type { ReactNode } from "react";
import { Field } from "./basics";

interface Common {
  label: ReactNode;
  value: string;
  onChange(value: string): void;
  maxLength?: number;
  placeholder?: string;
  testId?: string;
}

/** A labelled one-line field whose text (a number's too) goes back as typed. */
export function TextField({
  label,
  value,
  onChange,
  maxLength,
  placeholder,
  testId,
  type,
  min,
  max,
  list,
  required,
  disabled,
}: Common & {
  type?: string;
  min?: number;
  max?: number;
  list?: string;
  required?: boolean;
  disabled?: boolean;
}) {
  return (
    <Field label={label}>
      {({ controlId }) => (
        <input
          id={controlId}
          className="gu-input"
          type={type}
          min={min}
          max={max}
          list={list}
          required={required}
          disabled={disabled}
          maxLength={maxLength}
          placeholder={placeholder}
          value={value}
          onChange={(e) => onChange(e.target.value)}
          data-testid={testId}
        />
      )}
    </Field>
  );
}

/** A labelled text area. */
export function TextAreaField({
  label,
  value,
  onChange,
  maxLength,
  placeholder,
  testId,
  rows,
}: Common & { rows: number }) {
  return (
    <Field label={label}>
      {({ controlId }) => (
        <textarea
          id={controlId}
          className="gu-input"
          rows={rows}
          maxLength={maxLength}
          placeholder={placeholder}
          value={value}
          onChange={(e) => onChange(e.target.value)}
          data-testid={testId}
        />
      )}
    </Field>
  );
}
