import { useEffect, useId, useState } from "react";
import type { ControlDef } from "../../base/settings/page";
import { numberInput } from "../../base/settings/page";
import type { SelectOption } from "../../base/kit/select";
import { Select } from "../kit/Select";
import { useI18n } from "../context";

export interface ControlProps {
  def: ControlDef;
  value: unknown;
  onSave(value: unknown): void;
  options?: SelectOption[];
  unavailable?: string | null;
  effective?: string | null;
  highlighted?: boolean;
}

/** One settings control; it saves on every change and shows why it is unavailable. */
export function SettingControl({
  def,
  value,
  onSave,
  options,
  unavailable,
  effective,
  highlighted,
}: ControlProps) {
  const labelId = useId();
  const noteId = useId();
  const disabled = Boolean(unavailable);
  const note = unavailable || effective;
  const describedBy =
    [def.hint ? `${noteId}-hint` : null, note ? noteId : null]
      .filter(Boolean)
      .join(" ") || undefined;
  return (
    <div
      className={`cv-setting${highlighted ? " cv-match" : ""}`}
      data-testid={`setting-${def.key}`}
    >
      <div className="cv-setting-head">
        <span id={labelId} className="cv-setting-label">
          {def.label}
        </span>
        <div className="cv-setting-control">
          <ControlBody
            def={def}
            value={value}
            onSave={onSave}
            options={options}
            disabled={disabled}
            labelId={labelId}
            describedBy={describedBy}
          />
        </div>
      </div>
      {def.hint && (
        <p id={`${noteId}-hint`} className="cv-muted cv-setting-hint">
          {def.hint}
        </p>
      )}
      {note && (
        <p
          id={noteId}
          className={
            unavailable
              ? "cv-setting-unavailable"
              : "cv-muted cv-setting-effective"
          }
        >
          {note}
        </p>
      )}
    </div>
  );
}

function ControlBody({
  def,
  value,
  onSave,
  options,
  disabled,
  labelId,
  describedBy,
}: {
  def: ControlDef;
  value: unknown;
  onSave(value: unknown): void;
  options?: SelectOption[];
  disabled: boolean;
  labelId: string;
  describedBy?: string;
}) {
  const { t } = useI18n();
  const numberField = (
    <NumberField
      def={def}
      value={Number(value)}
      onSave={onSave}
      disabled={disabled}
      labelId={labelId}
      describedBy={describedBy}
    />
  );
  switch (def.kind) {
    case "toggle":
      return (
        <label className="cv-toggle">
          <input
            type="checkbox"
            checked={value === true}
            disabled={disabled}
            aria-labelledby={labelId}
            aria-describedby={describedBy}
            onChange={(e) => onSave(e.target.checked)}
          />
          <span aria-hidden="true">
            {value === true ? t("settings.on") : t("settings.off")}
          </span>
        </label>
      );
    case "seg":
      return (
        <div
          role="radiogroup"
          aria-labelledby={labelId}
          aria-describedby={describedBy}
          className="cv-seg"
        >
          {(def.options ?? []).map((o) => (
            <button
              key={o.value}
              type="button"
              role="radio"
              aria-checked={value === o.value}
              disabled={disabled}
              className={value === o.value ? "cv-seg-on" : undefined}
              onClick={() => onSave(o.value)}
            >
              {o.label}
            </button>
          ))}
        </div>
      );
    case "select":
      return (
        <Select
          value={String(value)}
          options={options ?? def.options ?? []}
          onChange={onSave}
          label={def.label}
          disabled={disabled}
          searchable={def.searchable}
          searchPlaceholder={t("settings.filter")}
          data-testid={`select-${def.key}`}
        />
      );
    case "num":
      return numberField;
    case "range":
      return (
        <div className="cv-range">
          <input
            type="range"
            min={def.min}
            max={def.max}
            step={def.step}
            value={Number(value)}
            disabled={disabled}
            aria-labelledby={labelId}
            aria-describedby={describedBy}
            onChange={(e) => onSave(Number(e.target.value))}
          />
          {numberField}
        </div>
      );
  }
}

/** Keeps what is typed until it is a finite number, then saves it rounded and held in range. */
function NumberField({
  def,
  value,
  onSave,
  disabled,
  labelId,
  describedBy,
}: {
  def: ControlDef;
  value: number;
  onSave(value: unknown): void;
  disabled: boolean;
  labelId: string;
  describedBy?: string;
}) {
  const [draft, setDraft] = useState(String(value));
  useEffect(() => setDraft(String(value)), [value]);
  const commit = () => {
    const n = numberInput(
      draft,
      def.min ?? 0,
      def.max ?? Number.MAX_SAFE_INTEGER,
    );
    if (n === null) setDraft(String(value));
    else if (n !== value) onSave(n);
    else setDraft(String(value));
  };
  return (
    <span className="cv-number">
      <input
        type="number"
        className="gu-input"
        min={def.min}
        max={def.max}
        step={def.step}
        value={draft}
        disabled={disabled}
        aria-labelledby={labelId}
        aria-describedby={describedBy}
        onChange={(e) => setDraft(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => e.key === "Enter" && commit()}
      />
      {def.unit && <span className="cv-muted">{def.unit}</span>}
    </span>
  );
}
