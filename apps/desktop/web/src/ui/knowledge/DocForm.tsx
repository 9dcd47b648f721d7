import { labelOf } from "../../base/i18n/label";
import {
  BODY_MAX,
  DOC_KINDS,
  type DocDraft,
  LINK_KINDS,
  SUMMARY_MAX,
  TITLE_MAX,
  VISIBILITIES,
  canSave,
  newLink,
  utf8Length,
} from "../../base/knowledge/model";
import { useI18n } from "../context";
import { Button, Field } from "../kit/basics";
import { Select } from "../kit/Select";

/** Writing, editing or superseding a document. */
export function DocForm({
  draft,
  onChange,
  onSave,
  onCancel,
  busy,
}: {
  draft: DocDraft;
  onChange(next: DocDraft): void;
  onSave(): void;
  onCancel(): void;
  busy: boolean;
}) {
  const { t } = useI18n();
  const set = (patch: Partial<DocDraft>) => onChange({ ...draft, ...patch });
  const superseding = draft.supersedes !== null;
  return (
    <form
      className="cv-org-form"
      data-testid="kb-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (canSave(draft)) onSave();
      }}
    >
      <h2>
        {t(
          superseding
            ? "kb.supersede.title"
            : draft.id
              ? "kb.edit.title"
              : "kb.new",
        )}
      </h2>
      {superseding && <p className="cv-muted">{t("kb.supersede.hint")}</p>}
      <Field label={t("kb.field.title")}>
        {({ controlId }) => (
          <input
            id={controlId}
            className="gu-input"
            maxLength={TITLE_MAX}
            value={draft.title}
            onChange={(e) => set({ title: e.target.value })}
            data-testid="kb-form-title"
          />
        )}
      </Field>
      <div className="cv-org-row">
        <Field label={t("kb.kind")}>
          {({ controlId }) => (
            <Select
              id={controlId}
              className="gu-input"
              value={draft.kind}
              onChange={(v) => set({ kind: v })}
              data-testid="kb-form-kind"
            >
              {DOC_KINDS.map((k) => (
                <option key={k} value={k}>
                  {labelOf(t, "kb.kind.", k)}
                </option>
              ))}
            </Select>
          )}
        </Field>
        <Field label={t("kb.visibility")}>
          {({ controlId }) => (
            <Select
              id={controlId}
              className="gu-input"
              value={draft.visibility}
              onChange={(v) => set({ visibility: v })}
              data-testid="kb-form-visibility"
            >
              {VISIBILITIES.map((v) => (
                <option key={v} value={v}>
                  {t(`kb.visibility.${v}`)}
                </option>
              ))}
            </Select>
          )}
        </Field>
      </div>
      <Field label={t("kb.field.summary")}>
        {({ controlId }) => (
          <textarea
            id={controlId}
            className="gu-input"
            rows={2}
            maxLength={SUMMARY_MAX}
            value={draft.summary}
            onChange={(e) => set({ summary: e.target.value })}
            data-testid="kb-form-summary"
          />
        )}
      </Field>
      <Field
        label={t("kb.field.body")}
        hint={t("kb.field.bodyHint", {
          bytes: utf8Length(draft.body),
          max: BODY_MAX,
        })}
      >
        {({ controlId, describedBy }) => (
          <textarea
            id={controlId}
            aria-describedby={describedBy}
            className="gu-input cv-org-mono"
            rows={10}
            maxLength={BODY_MAX}
            value={draft.body}
            onChange={(e) => set({ body: e.target.value })}
            data-testid="kb-form-body"
          />
        )}
      </Field>
      <Field label={t("kb.field.tags")}>
        {({ controlId }) => (
          <input
            id={controlId}
            className="gu-input"
            value={draft.tags}
            placeholder={t("kb.form.tagsExample")}
            onChange={(e) => set({ tags: e.target.value })}
            data-testid="kb-form-tags"
          />
        )}
      </Field>
      <label className="cv-org-check">
        <input
          type="checkbox"
          checked={draft.requiresAck}
          onChange={(e) => set({ requiresAck: e.target.checked })}
          data-testid="kb-form-ack"
        />
        {t("kb.field.requiresAck")}
      </label>
      <fieldset className="cv-org-fieldset">
        <legend>{t("kb.field.links")}</legend>
        {draft.links.map((link, i) => {
          const put = (patch: Partial<typeof link>) =>
            set({
              links: draft.links.map((l, j) =>
                j === i ? { ...l, ...patch } : l,
              ),
            });
          return (
            <div className="cv-org-row" key={i} data-testid="kb-form-link">
              <Select
                className="gu-input"
                aria-label={t("kb.link.kind")}
                value={link.kind}
                onChange={(v) => put({ kind: v })}
              >
                {LINK_KINDS.map((k) => (
                  <option key={k} value={k}>
                    {t(`kb.link.${k}`)}
                  </option>
                ))}
              </Select>
              <input
                className="gu-input"
                aria-label={t("kb.link.id")}
                placeholder={t("kb.link.id")}
                value={link.id}
                onChange={(e) => put({ id: e.target.value })}
              />
              <input
                className="gu-input"
                aria-label={t("kb.link.label")}
                placeholder={t("kb.link.label")}
                value={link.label}
                onChange={(e) => put({ label: e.target.value })}
              />
              <Button
                variant="ghost"
                onClick={() =>
                  set({ links: draft.links.filter((_, j) => j !== i) })
                }
              >
                {t("common.delete")}
              </Button>
            </div>
          );
        })}
        <Button
          variant="ghost"
          onClick={() => set({ links: [...draft.links, newLink()] })}
        >
          {"+ "}
          {t("kb.link.add")}
        </Button>
      </fieldset>
      <div className="cv-org-actions">
        <Button
          type="submit"
          variant="primary"
          disabled={busy || !canSave(draft)}
          testId="kb-form-save"
        >
          {t(superseding ? "kb.supersede.confirm" : "common.save")}
        </Button>
        <Button onClick={onCancel}>{t("common.cancel")}</Button>
      </div>
    </form>
  );
}
