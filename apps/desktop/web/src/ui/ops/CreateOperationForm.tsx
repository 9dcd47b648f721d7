import { useState } from "react";
import { localToUtc } from "../../base/ops/page";
import { useI18n } from "../context";
import { Button, ErrorText, Field } from "../kit/basics";
import type { Runner } from "./runner";
import { DateTimeInput } from "../kit/DateField";
import { Select } from "../kit/Select";

export function CreateOperationForm({
  runner,
  error,
  onCreate,
  onCancel,
}: {
  runner: Runner;
  error: string | null;
  onCreate(params: Record<string, unknown>): void;
  onCancel(): void;
}) {
  const { t } = useI18n();
  const [name, setName] = useState("");
  const [kind, setKind] = useState("");
  const [when, setWhen] = useState("");
  const [autoStart, setAutoStart] = useState("");
  const [autoJoin, setAutoJoin] = useState("prompt");
  const [board, setBoard] = useState("");
  const [description, setDescription] = useState("");
  const [touched, setTouched] = useState(false);
  const scheduledAt = localToUtc(when);
  const nameError = touched && !name.trim() ? t("ops.form.nameRequired") : null;

  const submit = () => {
    setTouched(true);
    if (!name.trim()) return;
    onCreate({
      name: name.trim(),
      kind: kind.trim() || "operation",
      description: description.trim(),
      scheduledAt,
      tacticalBoardId: board.trim(),
      autoStart: scheduledAt ? autoStart : "",
      autoJoin,
    });
  };

  return (
    <form
      className="cv-ops-form"
      data-testid="ops-create-form"
      onSubmit={(e) => {
        e.preventDefault();
        submit();
      }}
    >
      <h2>{t("ops.new")}</h2>
      <Field
        label={t("ops.form.name")}
        error={nameError}
        errorTestId="ops-name-error"
      >
        {({ controlId, describedBy }) => (
          <input
            id={controlId}
            aria-describedby={describedBy}
            className="gu-input"
            maxLength={120}
            value={name}
            onChange={(e) => setName(e.target.value)}
            onBlur={() => setTouched(true)}
            data-testid="ops-form-name"
          />
        )}
      </Field>
      <Field label={t("ops.form.kind")}>
        {({ controlId }) => (
          <input
            id={controlId}
            className="gu-input"
            maxLength={60}
            placeholder={t("ops.form.kindPlaceholder")}
            value={kind}
            onChange={(e) => setKind(e.target.value)}
            data-testid="ops-form-kind"
          />
        )}
      </Field>
      <Field label={t("ops.form.scheduledAt")}>
        {({ controlId }) => (
          <DateTimeInput
            id={controlId}
            value={when}
            onChange={setWhen}
            data-testid="ops-form-when"
          />
        )}
      </Field>
      <Field label={t("ops.form.autoStart")} hint={t("ops.form.autoStartHint")}>
        {({ controlId, describedBy }) => (
          <Select
            id={controlId}
            aria-describedby={describedBy}
            className="gu-input"
            disabled={!scheduledAt}
            value={autoStart}
            onChange={(v) => setAutoStart(v)}
          >
            <option value="">{t("ops.autoStart.off")}</option>
            <option value="staging">{t("ops.autoStart.staging")}</option>
            <option value="live">{t("ops.autoStart.live")}</option>
          </Select>
        )}
      </Field>
      <Field label={t("ops.form.autoJoin")} hint={t("ops.form.autoJoinHint")}>
        {({ controlId, describedBy }) => (
          <Select
            id={controlId}
            aria-describedby={describedBy}
            className="gu-input"
            value={autoJoin}
            onChange={(v) => setAutoJoin(v)}
          >
            {["off", "prompt", "connect"].map((v) => (
              <option key={v} value={v}>
                {t(`ops.autoJoin.${v}`)}
              </option>
            ))}
          </Select>
        )}
      </Field>
      <Field label={t("ops.form.board")}>
        {({ controlId }) => (
          <input
            id={controlId}
            className="gu-input"
            maxLength={80}
            value={board}
            onChange={(e) => setBoard(e.target.value)}
          />
        )}
      </Field>
      <Field label={t("ops.form.description")}>
        {({ controlId }) => (
          <textarea
            id={controlId}
            className="gu-input"
            maxLength={4000}
            rows={3}
            value={description}
            onChange={(e) => setDescription(e.target.value)}
          />
        )}
      </Field>
      <ErrorText testId="ops-error">{error}</ErrorText>
      <div className="cv-ops-moves">
        <Button
          type="submit"
          variant="primary"
          disabled={runner.busy}
          testId="ops-form-submit"
        >
          {runner.busy ? t("common.saving") : t("ops.form.create")}
        </Button>
        <Button onClick={onCancel}>{t("common.cancel")}</Button>
      </div>
    </form>
  );
}
