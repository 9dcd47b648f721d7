import { type ReactNode, useState } from "react";
import {
  ACTION_KINDS,
  OPERATORS,
  type RuleAction,
  type RuleDefinition,
  TRIGGERS,
  TRIGGER_NAMES,
  capabilityChoices,
  delayOf,
  gatedActions,
  mayAddAction,
  maySave,
  newAction,
  newCondition,
  quotaOf,
  retriesOf,
  splitTargets,
  withTrigger,
} from "../../base/automation/model";
import { useI18n } from "../context";
import { Button, Field, Muted } from "../kit/basics";
import { TextAreaField, TextField } from "../kit/TextField";
import { ToneChip } from "../org/common";
import { Select } from "../kit/Select";

export interface EditorDraft {
  id: string | null;
  name: string;
  description: string;
  definition: RuleDefinition;
}

/** Numbers as typed, read when the definition leaves the editor. */
interface Typed {
  quota: string;
  retries: string;
  delays: string[];
  targets: string[];
}

const typedOf = (d: RuleDefinition): Typed => ({
  quota: String(d.quotaPerHour),
  retries: String(d.maxRetries),
  delays: d.actions.map((a) => String(a.delayMinutes)),
  targets: d.actions.map((a) => a.targets.join(", ")),
});

/** The definition with the typed numbers and lists read into it. */
function finished(d: RuleDefinition, typed: Typed): RuleDefinition {
  return {
    ...d,
    quotaPerHour: quotaOf(typed.quota),
    maxRetries: retriesOf(typed.retries),
    actions: d.actions.map((a, i) => ({
      ...a,
      delayMinutes: delayOf(typed.delays[i] ?? "0"),
      targets: splitTargets(typed.targets[i] ?? ""),
    })),
  };
}

export function RuleEditor({
  initial,
  capabilities,
  busy,
  dryRun,
  onDryRun,
  onSave,
  onCancel,
}: {
  initial: EditorDraft;
  /** The capabilities the server offers, for a notify action's target. */
  capabilities: readonly string[];
  busy: boolean;
  dryRun: ReactNode;
  onDryRun(definition: RuleDefinition): void;
  onSave(draft: EditorDraft): void;
  onCancel(): void;
}) {
  const { t } = useI18n();
  const [draft, setDraft] = useState(initial);
  const [typed, setTyped] = useState(() => typedOf(initial.definition));
  const d = draft.definition;
  const setDef = (patch: Partial<RuleDefinition>) =>
    setDraft({ ...draft, definition: { ...d, ...patch } });
  const putAction = (i: number, patch: Partial<RuleAction>) =>
    setDef({
      actions: d.actions.map((a, j) => (j === i ? { ...a, ...patch } : a)),
    });
  const gated = gatedActions(d.actions);
  const fields = TRIGGERS[d.trigger] ?? [];
  return (
    <form
      className="cv-org-form"
      data-testid="aut-editor"
      // Out-of-range numbers are read into range on save, not refused.
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        if (maySave(draft.name, d))
          onSave({ ...draft, definition: finished(d, typed) });
      }}
    >
      <h2>{t(draft.id ? "aut.edit.title" : "aut.new")}</h2>
      <TextField
        label={t("aut.field.name")}
        maxLength={120}
        value={draft.name}
        onChange={(v) => setDraft({ ...draft, name: v })}
        testId="aut-name"
      />
      <TextAreaField
        label={t("aut.field.description")}
        rows={2}
        maxLength={2000}
        value={draft.description}
        onChange={(v) => setDraft({ ...draft, description: v })}
      />
      <Field
        label={t("aut.field.trigger")}
        hint={t("aut.field.triggerFields", { list: fields.join(", ") })}
      >
        {({ controlId, describedBy }) => (
          <Select
            id={controlId}
            aria-describedby={describedBy}
            className="gu-input"
            value={d.trigger}
            onChange={(v) =>
              setDraft({ ...draft, definition: withTrigger(d, v) })
            }
            data-testid="aut-trigger"
          >
            {TRIGGER_NAMES.map((name) => (
              <option key={name} value={name}>
                {t(`aut.trigger.${name}`)}
              </option>
            ))}
          </Select>
        )}
      </Field>
      <fieldset className="cv-org-fieldset">
        <legend>{t("aut.field.conditions")}</legend>
        {d.conditions.map((c, i) => {
          const put = (patch: Partial<typeof c>) =>
            setDef({
              conditions: d.conditions.map((x, j) =>
                j === i ? { ...x, ...patch } : x,
              ),
            });
          return (
            <div key={i} className="cv-org-row" data-testid="aut-condition">
              <Select
                className="gu-input"
                aria-label={t("aut.field.condField")}
                value={c.field}
                onChange={(v) => put({ field: v })}
                data-testid="aut-cond-field"
              >
                {fields.map((f) => (
                  <option key={f} value={f}>
                    {f}
                  </option>
                ))}
              </Select>
              <Select
                className="gu-input"
                aria-label={t("aut.field.condOp")}
                value={c.op}
                onChange={(v) => put({ op: v })}
              >
                {OPERATORS.map((op) => (
                  <option key={op} value={op}>
                    {t(`aut.op.${op}`)}
                  </option>
                ))}
              </Select>
              <input
                className="gu-input"
                aria-label={t("aut.field.condValue")}
                placeholder={t("aut.field.condValue")}
                maxLength={120}
                value={c.value}
                onChange={(e) => put({ value: e.target.value })}
              />
              <Button
                variant="ghost"
                onClick={() =>
                  setDef({ conditions: d.conditions.filter((_, j) => j !== i) })
                }
              >
                {t("common.delete")}
              </Button>
            </div>
          );
        })}
        <Button
          variant="ghost"
          testId="aut-add-condition"
          onClick={() =>
            setDef({ conditions: [...d.conditions, newCondition(d.trigger)] })
          }
        >
          {"+ "}
          {t("aut.field.addCondition")}
        </Button>
      </fieldset>
      <fieldset className="cv-org-fieldset">
        <legend>{t("aut.field.actions")}</legend>
        {d.actions.map((a, i) => (
          <div key={i} className="cv-org-box" data-testid="aut-action">
            <div className="cv-org-row">
              <Field label={`${i + 1}. ${t("aut.field.actionKind")}`}>
                {({ controlId }) => (
                  <Select
                    id={controlId}
                    className="gu-input"
                    value={a.kind}
                    onChange={(v) => putAction(i, { kind: v })}
                    data-testid="aut-action-kind"
                  >
                    {ACTION_KINDS.map((k) => (
                      <option key={k} value={k}>
                        {t(`aut.actionKind.${k}`)}
                      </option>
                    ))}
                  </Select>
                )}
              </Field>
              {a.kind === "notifyRole" && (
                <Field label={t("aut.field.target")}>
                  {({ controlId }) => (
                    <Select
                      id={controlId}
                      className="gu-input"
                      value={a.target}
                      onChange={(v) => putAction(i, { target: v })}
                      data-testid="aut-action-target"
                    >
                      {capabilityChoices([], capabilities, a.target).map(
                        (c) => (
                          <option key={c} value={c}>
                            {c}
                          </option>
                        ),
                      )}
                    </Select>
                  )}
                </Field>
              )}
              {a.kind === "notifyMembers" && (
                <TextField
                  label={t("aut.field.targets")}
                  value={typed.targets[i] ?? ""}
                  onChange={(v) => {
                    const targets = [...typed.targets];
                    targets[i] = v;
                    setTyped({ ...typed, targets });
                  }}
                />
              )}
              {(a.kind === "addAnnotation" || a.kind === "createRequest") && (
                <TextField
                  label={t("aut.field.detail")}
                  placeholder={
                    a.kind === "addAnnotation"
                      ? "note | bookmark | lesson | action"
                      : "resupply | repair | …"
                  }
                  value={a.detail}
                  onChange={(v) => putAction(i, { detail: v })}
                />
              )}
              <TextField
                label={t("aut.field.delay")}
                type="number"
                min={0}
                max={10080}
                value={typed.delays[i] ?? "0"}
                onChange={(v) => {
                  const delays = [...typed.delays];
                  delays[i] = v;
                  setTyped({ ...typed, delays });
                }}
              />
            </div>
            <TextAreaField
              label={t("aut.field.text")}
              rows={2}
              maxLength={2000}
              value={a.text}
              onChange={(v) => putAction(i, { text: v })}
              testId="aut-action-text"
            />
            <div className="cv-org-actions">
              <label className="cv-org-check">
                <input
                  type="checkbox"
                  checked={a.requiresApproval}
                  onChange={(e) =>
                    putAction(i, { requiresApproval: e.target.checked })
                  }
                />
                {t("aut.field.requiresApproval")}
              </label>
              {gated[i] && (
                <ToneChip tone="amber" testId="aut-gated">
                  {t("aut.gated")}
                </ToneChip>
              )}
              <Button
                variant="ghost"
                onClick={() => {
                  setDef({ actions: d.actions.filter((_, j) => j !== i) });
                  setTyped({
                    ...typed,
                    delays: typed.delays.filter((_, j) => j !== i),
                    targets: typed.targets.filter((_, j) => j !== i),
                  });
                }}
              >
                {t("common.delete")}
              </Button>
            </div>
          </div>
        ))}
        <Button
          variant="ghost"
          disabled={!mayAddAction(d)}
          testId="aut-add-action"
          onClick={() => {
            setDef({ actions: [...d.actions, newAction()] });
            setTyped({
              ...typed,
              delays: [...typed.delays, "0"],
              targets: [...typed.targets, ""],
            });
          }}
        >
          {"+ "}
          {t("aut.field.addAction")}
        </Button>
      </fieldset>
      <div className="cv-org-row">
        <TextField
          label={t("aut.field.quota")}
          type="number"
          min={1}
          max={600}
          value={typed.quota}
          onChange={(v) => setTyped({ ...typed, quota: v })}
          testId="aut-quota"
        />
        <TextField
          label={t("aut.field.retries")}
          type="number"
          min={0}
          max={3}
          value={typed.retries}
          onChange={(v) => setTyped({ ...typed, retries: v })}
        />
      </div>
      <div className="cv-org-actions">
        <Button
          type="submit"
          variant="primary"
          disabled={busy || !maySave(draft.name, d)}
          testId="aut-save"
        >
          {t("common.save")}
        </Button>
        <Button
          disabled={busy}
          title={t("aut.dryRun.hint")}
          testId="aut-dry-run"
          onClick={() => onDryRun(finished(d, typed))}
        >
          {t("aut.dryRun")}
        </Button>
        <Button onClick={onCancel}>{t("common.cancel")}</Button>
      </div>
      <Muted>{t("aut.editor.note")}</Muted>
      {dryRun}
    </form>
  );
}
