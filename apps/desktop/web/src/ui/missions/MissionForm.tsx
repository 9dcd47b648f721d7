import { useState } from "react";
import type { Hit } from "../../base/catalog/model";
import {
  FORM_LIMITS,
  type MissionForm as Form,
  RISKS,
  formParams,
} from "../../base/missions/board";
import { useI18n } from "../context";
import { Button, ErrorText } from "../kit/basics";
import type { CatalogSource } from "../catalog/useCatalog";
import { CatalogPicker } from "../catalog/CatalogPicker";
import { Select } from "../kit/Select";
import { DateTimeInput } from "../kit/DateField";

const text = (v: unknown) => (typeof v === "string" ? v : "");

/** Creating or editing a mission. */
export function MissionForm({
  initial,
  editing,
  busy,
  error,
  operations,
  channels,
  catalog,
  onSubmit,
  onCancel,
}: {
  initial: Form;
  editing: boolean;
  busy: boolean;
  error: string | null;
  operations: { id: string; name: string }[];
  channels: { id: string; name: string }[];
  catalog: CatalogSource | null;
  onSubmit(params: Record<string, unknown>): void;
  onCancel(): void;
}) {
  const { t } = useI18n();
  const [f, setF] = useState<Form>(initial);
  const [touched, setTouched] = useState(false);
  const [picking, setPicking] = useState<"mission" | "location" | null>(null);
  const set = (patch: Partial<Form>) => setF((x) => ({ ...x, ...patch }));
  const titleMissing = f.title.trim() === "";

  const pickMission = (hit: Hit) => {
    const scope = text(hit.summary.rewardScope);
    const giver = text(hit.summary.missionGiver);
    setF((x) => ({
      ...x,
      title: hit.name.slice(0, FORM_LIMITS.title),
      kind: scope ? scope.toLowerCase().slice(0, FORM_LIMITS.kind) : x.kind,
      description:
        x.description === "" && giver
          ? t("catalog.picker.missionGiver", { giver })
          : x.description,
    }));
    setPicking(null);
  };
  const pickLocation = (hit: Hit) => {
    const system = text(hit.summary.systemName);
    setF((x) => ({
      ...x,
      location: hit.name.slice(0, FORM_LIMITS.location),
      system: system ? system.slice(0, FORM_LIMITS.system) : x.system,
    }));
    setPicking(null);
  };

  const field = (
    key: keyof Form,
    label: string,
    max: number,
    placeholder?: string,
  ) => (
    <label className="cv-field-label">
      {label}
      <input
        className="gu-input"
        maxLength={max}
        placeholder={placeholder}
        value={f[key]}
        data-testid={`mission-form-${key}`}
        onChange={(e) => set({ [key]: e.target.value })}
      />
    </label>
  );

  return (
    <form
      className="cv-ops-form cv-mission-form"
      data-testid="mission-form"
      aria-label={t("missions.form.title")}
      onSubmit={(e) => {
        e.preventDefault();
        setTouched(true);
        if (busy || titleMissing) return;
        onSubmit(formParams(f));
      }}
    >
      <h3>{t("missions.form.title")}</h3>
      {catalog && (
        <div className="cv-ops-inline-form">
          <Button
            expanded={picking === "mission"}
            onClick={() => setPicking(picking === "mission" ? null : "mission")}
          >
            {t("catalog.picker.mission")}
          </Button>
          <Button
            expanded={picking === "location"}
            onClick={() =>
              setPicking(picking === "location" ? null : "location")
            }
          >
            {t("catalog.picker.location")}
          </Button>
        </div>
      )}
      {catalog && picking === "mission" && (
        <CatalogPicker
          source={catalog}
          kinds={["mission"]}
          onPick={pickMission}
        />
      )}
      {catalog && picking === "location" && (
        <CatalogPicker
          source={catalog}
          kinds={["location", "starmap_object"]}
          onPick={pickLocation}
        />
      )}
      <label className="cv-field-label">
        {t("missions.form.titleLabel")}
        <input
          className="gu-input"
          maxLength={FORM_LIMITS.title}
          value={f.title}
          required
          aria-invalid={touched && titleMissing}
          data-testid="mission-form-title"
          onBlur={() => setTouched(true)}
          onChange={(e) => set({ title: e.target.value })}
        />
      </label>
      {touched && titleMissing && (
        <p role="alert" className="cv-field-error">
          {t("missions.form.titleRequired")}
        </p>
      )}
      <div className="cv-ops-form-row">
        {field(
          "kind",
          t("missions.form.kind"),
          FORM_LIMITS.kind,
          t("missions.form.kindPlaceholder"),
        )}
        <label className="cv-field-label">
          {t("missions.form.risk")}
          <Select
            className="gu-input"
            value={f.risk}
            data-testid="mission-form-risk"
            onChange={(v) => set({ risk: v })}
          >
            {[...RISKS].reverse().map((r) => (
              <option key={r} value={r}>
                {t(`missions.risk.${r}`)}
              </option>
            ))}
          </Select>
        </label>
      </div>
      <div className="cv-ops-form-row">
        {field("system", t("missions.form.system"), FORM_LIMITS.system)}
        {field("location", t("missions.form.location"), FORM_LIMITS.location)}
      </div>
      <div className="cv-ops-form-row">
        {field(
          "reward",
          t("missions.form.reward"),
          FORM_LIMITS.reward,
          t("missions.form.rewardPlaceholder"),
        )}
        <label className="cv-field-label">
          {t("missions.form.teamSlots")}
          <input
            className="gu-input"
            type="number"
            min={0}
            max={500}
            step={1}
            value={f.teamSlots}
            data-testid="mission-form-teamSlots"
            onChange={(e) => set({ teamSlots: e.target.value })}
          />
        </label>
      </div>
      <div className="cv-ops-form-row">
        <label className="cv-field-label cv-mission-deadline">
          {t("missions.form.expiresAt")}
          <DateTimeInput
            aria-label={t("missions.form.expiresAt")}
            value={f.deadline}
            data-testid="mission-form-deadline"
            onChange={(deadline) => set({ deadline })}
          />
        </label>
        <label className="cv-field-label">
          {t("missions.form.operation")}
          <Select
            className="gu-input"
            value={f.operationId}
            onChange={(v) => set({ operationId: v })}
          >
            <option value="">{t("missions.form.noOperation")}</option>
            {operations.map((o) => (
              <option key={o.id} value={o.id}>
                {o.name}
              </option>
            ))}
          </Select>
        </label>
        <label className="cv-field-label">
          {t("missions.form.commsChannel")}
          <Select
            className="gu-input"
            value={f.commsChannelId}
            onChange={(v) => set({ commsChannelId: v })}
          >
            <option value="">{t("missions.form.noChannel")}</option>
            {channels.map((c) => (
              <option key={c.id} value={c.id}>
                {c.name}
              </option>
            ))}
          </Select>
        </label>
      </div>
      <label className="cv-field-label">
        {t("missions.form.description")}
        <textarea
          className="gu-input"
          rows={4}
          maxLength={FORM_LIMITS.description}
          value={f.description}
          onChange={(e) => set({ description: e.target.value })}
        />
      </label>
      <p className="cv-muted">{t("missions.form.hint")}</p>
      <ErrorText testId="mission-form-error">{error}</ErrorText>
      <div className="cv-ops-inline-form">
        <Button
          type="submit"
          variant="primary"
          disabled={busy || titleMissing}
          testId="mission-form-submit"
        >
          {busy
            ? t("common.saving")
            : editing
              ? t("missions.form.update")
              : t("missions.form.submit")}
        </Button>
        <Button onClick={onCancel} testId="mission-form-cancel">
          {t("common.cancel")}
        </Button>
      </div>
    </form>
  );
}
