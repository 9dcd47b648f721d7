import { type ReactNode, createContext, useContext } from "react";
import type { OpsClient } from "../../base/ops/client";
import type { Roles } from "../../base/ops/page";
import type { Logistics } from "../../base/logistics/records";
import type { StockRow } from "../../base/logistics/rules";
import type { CatalogSource } from "../catalog/useCatalog";
import { Button, Field } from "../kit/basics";
import { useI18n } from "../context";
import { Select } from "../kit/Select";
import { TextField } from "../kit/TextField";

/** Every write of the section: one at a time, its failure as one sentence. */
export interface LogRunner {
  busy: boolean;
  run(call: () => Promise<unknown>, then?: (result: unknown) => void): void;
}

/** What every tab reads. */
export interface LogContext {
  ops: OpsClient;
  l: Logistics;
  rows: StockRow[];
  roles: Roles;
  online: boolean;
  now: number;
  runner: LogRunner;
  /** A person's name as shown here ("You", or "member" in streamer mode). */
  nameOf(accountId: string): string;
  itemName(itemId: string): string;
  locationName(locationId: string): string;
  /** The reference catalogue, when the connection has one. */
  catalog: CatalogSource | null;
}

/** A card's height before it is drawn, in the windowed card lists. */
export const CARD_ESTIMATE = 96;
/** A card's row: it holds the card's margin, so the row's height is the space it takes. */
export const cardRow = () => ({ className: "cv-log-card-row" });

const Ctx = createContext<LogContext | null>(null);

export const LogProvider = ({
  value,
  children,
}: {
  value: LogContext;
  children: ReactNode;
}) => <Ctx.Provider value={value}>{children}</Ctx.Provider>;

export function useLog(): LogContext {
  const value = useContext(Ctx);
  if (!value) throw new Error("logistics context missing");
  return value;
}

/** A labelled one-line text field. */
export function TextInput({
  type = "text",
  ...field
}: Parameters<typeof TextField>[0]) {
  return <TextField type={type} {...field} />;
}

export function NumberInput({
  label,
  value,
  onChange,
  min,
  max,
  step,
  testId,
  disabled,
}: {
  label: string;
  value: number;
  onChange(value: number): void;
  min?: number;
  max?: number;
  step?: number;
  testId?: string;
  disabled?: boolean;
}) {
  return (
    <Field label={label}>
      {({ controlId }) => (
        <input
          id={controlId}
          className="gu-input"
          type="number"
          value={Number.isFinite(value) ? String(value) : ""}
          min={min}
          max={max}
          step={step ?? "any"}
          disabled={disabled}
          onChange={(e) => onChange(e.target.valueAsNumber)}
          data-testid={testId}
        />
      )}
    </Field>
  );
}

export function Choice({
  label,
  value,
  onChange,
  options,
  testId,
  disabled,
}: {
  label: string;
  value: string;
  onChange(value: string): void;
  options: readonly (readonly [value: string, label: string])[];
  testId?: string;
  disabled?: boolean;
}) {
  return (
    <Field label={label}>
      {({ controlId }) => (
        <Select
          id={controlId}
          className="gu-input"
          value={value}
          disabled={disabled}
          onChange={(v) => onChange(v)}
          data-testid={testId}
        >
          {options.map(([v, text]) => (
            <option key={v} value={v}>
              {text}
            </option>
          ))}
        </Select>
      )}
    </Field>
  );
}

/**
 * The foot of a logistics form: its submit button, held while a write runs,
 * while offline or until the form is `ready`, and Cancel when it can be left.
 */
export function FormActions({
  submit,
  testId,
  ready = true,
  onCancel,
}: {
  submit: string;
  testId?: string;
  ready?: boolean;
  onCancel?(): void;
}) {
  const c = useLog();
  const { t } = useI18n();
  return (
    <div className="cv-log-form-actions">
      <Button
        type="submit"
        variant="primary"
        disabled={c.runner.busy || !c.online || !ready}
        testId={testId}
      >
        {submit}
      </Button>
      {onCancel && <Button onClick={onCancel}>{t("common.cancel")}</Button>}
    </div>
  );
}

/** A tab's "+ New …" button, which opens its form; held while offline. */
export function NewButton({
  label,
  testId,
  onClick,
}: {
  label: string;
  testId: string;
  onClick(): void;
}) {
  const c = useLog();
  return (
    <Button
      variant="primary"
      disabled={!c.online}
      onClick={onClick}
      testId={testId}
    >
      {"+ "}
      {label}
    </Button>
  );
}
