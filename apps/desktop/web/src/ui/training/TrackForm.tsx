import {
  STEP_KINDS,
  type TrackDraft,
  canSaveTrack,
  newStep,
} from "../../base/training/model";
import { useI18n } from "../context";
import { Button, Field } from "../kit/basics";
import { TextAreaField, TextField } from "../kit/TextField";
import { Select } from "../kit/Select";

export interface QualOption {
  id: string;
  name: string;
}

/** Writing or editing a training track. */
export function TrackForm({
  draft,
  quals,
  busy,
  onChange,
  onSave,
  onCancel,
}: {
  draft: TrackDraft;
  quals: QualOption[];
  busy: boolean;
  onChange(next: TrackDraft): void;
  onSave(): void;
  onCancel(): void;
}) {
  const { t } = useI18n();
  const set = (patch: Partial<TrackDraft>) => onChange({ ...draft, ...patch });
  const qualSelect = (
    value: string,
    none: string,
    onPick: (id: string) => void,
    controlId: string,
    testId: string,
  ) => (
    <Select
      id={controlId}
      className="gu-input"
      value={value}
      onChange={(v) => onPick(v)}
      data-testid={testId}
    >
      <option value="">{none}</option>
      {quals.map((q) => (
        <option key={q.id} value={q.id}>
          {q.name}
        </option>
      ))}
    </Select>
  );
  return (
    <form
      className="cv-org-form"
      data-testid="trn-form"
      // Out-of-range numbers are read into range on save, not refused.
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        if (canSaveTrack(draft)) onSave();
      }}
    >
      <h2>{t(draft.id ? "trn.edit.title" : "trn.new")}</h2>
      <TextField
        label={t("trn.field.name")}
        maxLength={120}
        value={draft.name}
        onChange={(v) => set({ name: v })}
        testId="trn-form-name"
      />
      <TextAreaField
        label={t("trn.field.description")}
        rows={3}
        maxLength={4000}
        value={draft.description}
        onChange={(v) => set({ description: v })}
      />
      <div className="cv-org-row">
        <Field label={t("trn.field.awards")}>
          {({ controlId }) =>
            qualSelect(
              draft.awardsQualificationId,
              t("common.none"),
              (id) => set({ awardsQualificationId: id }),
              controlId,
              "trn-form-awards",
            )
          }
        </Field>
        <Field label={t("trn.field.evaluator")}>
          {({ controlId }) =>
            qualSelect(
              draft.evaluatorQualificationId,
              t("trn.evaluators.authority"),
              (id) => set({ evaluatorQualificationId: id }),
              controlId,
              "trn-form-evaluator",
            )
          }
        </Field>
        <TextField
          label={t("trn.field.validity")}
          type="number"
          min={0}
          max={3650}
          value={draft.validityDays}
          onChange={(v) => set({ validityDays: v })}
        />
      </div>
      <fieldset className="cv-org-fieldset">
        <legend>{t("trn.field.prereqs")}</legend>
        {quals.length === 0 && (
          <p className="cv-muted">{t("trn.field.noQuals")}</p>
        )}
        {quals.map((q) => (
          <label key={q.id} className="cv-org-check">
            <input
              type="checkbox"
              checked={draft.prerequisiteIds.includes(q.id)}
              onChange={(e) =>
                set({
                  prerequisiteIds: e.target.checked
                    ? [...draft.prerequisiteIds, q.id]
                    : draft.prerequisiteIds.filter((id) => id !== q.id),
                })
              }
            />
            {q.name}
          </label>
        ))}
      </fieldset>
      <fieldset className="cv-org-fieldset">
        <legend>{t("trn.field.steps")}</legend>
        {draft.steps.map((step, i) => {
          const put = (patch: Partial<typeof step>) =>
            set({
              steps: draft.steps.map((s, j) =>
                j === i ? { ...s, ...patch } : s,
              ),
            });
          return (
            <div
              key={i}
              className="cv-org-row cv-org-step"
              data-testid="trn-form-step"
            >
              <input
                className="gu-input"
                aria-label={t("trn.field.stepTitle")}
                placeholder={t("trn.field.stepTitle")}
                maxLength={120}
                value={step.title}
                onChange={(e) => put({ title: e.target.value })}
              />
              <Select
                className="gu-input"
                aria-label={t("trn.field.stepKind")}
                value={step.kind}
                onChange={(v) => put({ kind: v })}
              >
                {STEP_KINDS.map((k) => (
                  <option key={k} value={k}>
                    {t(`trn.step.kind.${k}`)}
                  </option>
                ))}
              </Select>
              <input
                className="gu-input"
                aria-label={t("trn.field.stepDescription")}
                placeholder={t("trn.field.stepDescription")}
                maxLength={400}
                value={step.description}
                onChange={(e) => put({ description: e.target.value })}
              />
              <label className="cv-org-check">
                <input
                  type="checkbox"
                  checked={step.evidenceRequired}
                  onChange={(e) => put({ evidenceRequired: e.target.checked })}
                />
                {t("trn.field.evidenceRequired")}
              </label>
              <Button
                variant="ghost"
                onClick={() =>
                  set({ steps: draft.steps.filter((_, j) => j !== i) })
                }
              >
                {t("common.delete")}
              </Button>
            </div>
          );
        })}
        <Button
          variant="ghost"
          testId="trn-form-add-step"
          onClick={() => set({ steps: [...draft.steps, newStep()] })}
        >
          {"+ "}
          {t("trn.field.addStep")}
        </Button>
      </fieldset>
      <div className="cv-org-actions">
        <Button
          type="submit"
          variant="primary"
          disabled={busy || !canSaveTrack(draft)}
          testId="trn-form-save"
        >
          {t("common.save")}
        </Button>
        <Button onClick={onCancel}>{t("common.cancel")}</Button>
      </div>
    </form>
  );
}
