import { useState } from "react";
import {
  AVAILABILITIES,
  type AssetForm,
  DEFINITION_KINDS,
  type DefinitionForm,
  type OwnedAsset,
  STATUSES,
  STATUS_COLOURS,
  assetFormOf,
  assetLabel,
  definitionFromHit,
  definitionOptions,
  definitionParams,
  newAssetForm,
  newDefinitionForm,
  upsertParams,
} from "../../base/serverProfile/hangar";
import { VISIBILITIES } from "../../base/serverProfile/form";
import { isObject } from "../../base/server/domain";
import { opsErrorSentence } from "../../base/ops/rules";
import { CatalogPicker } from "../catalog/CatalogPicker";
import { useI18n } from "../context";
import { Button, ErrorText, Field, Muted } from "../kit/basics";
import type { ProfilePort } from "./port";
import { Select } from "../kit/Select";

export function HangarCard({
  port,
  assets,
  error,
  onChanged,
}: {
  port: ProfilePort;
  assets: OwnedAsset[] | null;
  error: string | null;
  onChanged(): Promise<void>;
}) {
  const { t } = useI18n();
  const [form, setForm] = useState<AssetForm | null>(null);
  const [removing, setRemoving] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [actionError, setActionError] = useState<string | null>(null);

  const run = async (work: () => Promise<unknown>) => {
    setBusy(true);
    setActionError(null);
    try {
      await work();
      setForm(null);
      setRemoving(null);
      await onChanged();
    } catch (e) {
      setActionError(opsErrorSentence(e, t));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="gu-glass cv-srvprofile-card" data-testid="hangar-card">
      <div className="cv-srvprofile-head">
        <div>
          <h3>{t("profile.hangar.title")}</h3>
          <Muted>{t("profile.hangar.subtitle")}</Muted>
        </div>
        <Button
          variant="primary"
          disabled={!port.online || busy || form !== null}
          onClick={() => setForm(newAssetForm())}
          testId="hangar-add"
        >
          {t("profile.hangar.add")}
        </Button>
      </div>
      {!port.online ? (
        <Muted>{t("common.offline")}</Muted>
      ) : assets === null ? (
        <Muted>{t("common.loading")}</Muted>
      ) : (
        <>
          <ErrorText>{error}</ErrorText>
          {assets.length === 0 && !error && (
            <Muted>{t("profile.hangar.empty")}</Muted>
          )}
          <ul className="cv-srvprofile-assets">
            {assets.map((a) => (
              <li key={a.id} data-testid="hangar-asset">
                <div className="cv-srvprofile-row">
                  <strong>{assetLabel(a)}</strong>
                  <span
                    className="cv-chip"
                    style={{
                      color: STATUS_COLOURS[a.status],
                      borderColor: STATUS_COLOURS[a.status],
                    }}
                  >
                    {t(`profile.hangar.status.${a.status}`)}
                  </span>
                  <span className="cv-chip">
                    {t(`profile.ops.visibility.${a.visibility}`)}
                  </span>
                  <span className="cv-chip">
                    {t(`profile.hangar.availability.${a.availability}`)}
                  </span>
                  <Button
                    variant="ghost"
                    disabled={busy}
                    onClick={() => setForm(assetFormOf(a))}
                  >
                    {t("common.edit")}
                  </Button>
                  {removing === a.id ? (
                    <>
                      <Button
                        variant="danger"
                        disabled={busy}
                        onClick={() =>
                          void run(() =>
                            port.call("ops.hangar.remove", { id: a.id }),
                          )
                        }
                      >
                        {t("common.delete")}
                      </Button>
                      <Button variant="ghost" onClick={() => setRemoving(null)}>
                        {t("common.cancel")}
                      </Button>
                    </>
                  ) : (
                    <Button
                      variant="ghost"
                      title={t("profile.hangar.removeConfirm")}
                      disabled={busy}
                      onClick={() => setRemoving(a.id)}
                    >
                      {t("profile.hangar.remove")}
                    </Button>
                  )}
                </div>
                {(a.serial || a.loadout) && (
                  <p className="cv-muted">
                    {[a.serial, a.loadout].filter(Boolean).join(" · ")}
                  </p>
                )}
              </li>
            ))}
          </ul>
        </>
      )}
      <ErrorText testId="hangar-error">{actionError}</ErrorText>
      {form && port.online && (
        <AssetFormView
          port={port}
          form={form}
          busy={busy}
          onChange={setForm}
          onCancel={() => setForm(null)}
          onSave={() =>
            void run(() => port.call("ops.hangar.upsert", upsertParams(form)))
          }
          onError={setActionError}
        />
      )}
    </section>
  );
}

function AssetFormView({
  port,
  form,
  busy,
  onChange,
  onCancel,
  onSave,
  onError,
}: {
  port: ProfilePort;
  form: AssetForm;
  busy: boolean;
  onChange(form: AssetForm): void;
  onCancel(): void;
  onSave(): void;
  onError(error: string | null): void;
}) {
  const { t } = useI18n();
  const [definition, setDefinition] = useState<DefinitionForm | null>(null);
  const [creating, setCreating] = useState(false);
  const [created, setCreated] = useState<{ id: string; label: string }[]>([]);
  const options = [...definitionOptions(port.definitions), ...created].filter(
    (o, i, all) => all.findIndex((x) => x.id === o.id) === i,
  );
  const set = (patch: Partial<AssetForm>) => onChange({ ...form, ...patch });
  const def = (patch: Partial<DefinitionForm>) =>
    setDefinition({ ...definition!, ...patch });

  const create = async () => {
    if (!definition) return;
    setCreating(true);
    onError(null);
    try {
      const made = await port.call(
        "ops.assetDefinition.create",
        definitionParams(definition),
      );
      const id = isObject(made) && typeof made.id === "string" ? made.id : "";
      const p = definitionParams(definition);
      setCreated((c) => [
        ...c,
        { id, label: [p.manufacturer, p.name].filter(Boolean).join(" ") },
      ]);
      set({ definitionId: id });
      setDefinition(null);
    } catch (e) {
      onError(opsErrorSentence(e, t));
    } finally {
      setCreating(false);
    }
  };

  const select = (
    label: string,
    value: string,
    values: readonly string[],
    prefix: string,
    field: keyof AssetForm,
  ) => (
    <Field label={label}>
      {({ controlId }) => (
        <Select
          id={controlId}
          className="gu-input"
          value={value}
          onChange={(v) => set({ [field]: v })}
        >
          {values.map((v) => (
            <option key={v} value={v}>
              {t(`${prefix}.${v}`)}
            </option>
          ))}
        </Select>
      )}
    </Field>
  );
  const input = (label: string, field: keyof AssetForm, max: number) => (
    <Field label={label}>
      {({ controlId }) => (
        <input
          id={controlId}
          className="gu-input"
          maxLength={max}
          value={form[field]}
          onChange={(e) => set({ [field]: e.target.value })}
          data-testid={`hangar-form-${field}`}
        />
      )}
    </Field>
  );

  return (
    <form
      className="cv-srvprofile-form"
      data-testid="hangar-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (form.definitionId) onSave();
      }}
    >
      <div className="cv-srvprofile-row">
        <Field label={t("profile.hangar.definition")}>
          {({ controlId }) => (
            <Select
              id={controlId}
              className="gu-input"
              value={form.definitionId}
              onChange={(v) => set({ definitionId: v })}
              data-testid="hangar-form-definition"
            >
              <option value="">{t("profile.hangar.pickDefinition")}</option>
              {options.map((o) => (
                <option key={o.id} value={o.id}>
                  {o.label}
                </option>
              ))}
            </Select>
          )}
        </Field>
        {!definition && (
          <Button
            onClick={() => setDefinition(newDefinitionForm())}
            testId="hangar-new-definition"
          >
            {t("profile.hangar.newDefinition")}
          </Button>
        )}
      </div>
      {definition && (
        <fieldset
          className="cv-srvprofile-definition"
          data-testid="hangar-definition-form"
        >
          <legend>{t("profile.hangar.newDefinition")}</legend>
          {port.catalog && (
            <CatalogPicker
              source={port.catalog}
              kinds={["ship", "vehicle"]}
              label={t("catalog.picker.fromCatalog")}
              onPick={(hit) => setDefinition(definitionFromHit(hit))}
              testId="hangar-picker"
            />
          )}
          {definition.catalogEntityId && (
            <p className="cv-muted" data-testid="hangar-definition-linked">
              {t("catalog.picker.linked", { id: definition.catalogEntityId })}
            </p>
          )}
          <div className="cv-srvprofile-grid">
            <Field label={t("profile.hangar.defName")}>
              {({ controlId }) => (
                <input
                  id={controlId}
                  className="gu-input"
                  maxLength={120}
                  required
                  value={definition.name}
                  onChange={(e) => def({ name: e.target.value })}
                  data-testid="hangar-def-name"
                />
              )}
            </Field>
            <Field label={t("profile.hangar.defManufacturer")}>
              {({ controlId }) => (
                <input
                  id={controlId}
                  className="gu-input"
                  maxLength={60}
                  value={definition.manufacturer}
                  onChange={(e) => def({ manufacturer: e.target.value })}
                />
              )}
            </Field>
            <Field label={t("profile.hangar.defKind")}>
              {({ controlId }) => (
                <Select
                  id={controlId}
                  className="gu-input"
                  value={definition.kind}
                  onChange={(v) => def({ kind: v })}
                >
                  {DEFINITION_KINDS.map((k) => (
                    <option key={k} value={k}>
                      {t(`profile.hangar.kind.${k}`)}
                    </option>
                  ))}
                </Select>
              )}
            </Field>
            <Field label={t("profile.hangar.defClass")}>
              {({ controlId }) => (
                <input
                  id={controlId}
                  className="gu-input"
                  maxLength={60}
                  value={definition.class}
                  onChange={(e) => def({ class: e.target.value })}
                />
              )}
            </Field>
            <Field label={t("profile.hangar.defCrew")}>
              {({ controlId }) => (
                <span className="cv-srvprofile-row">
                  <input
                    id={controlId}
                    className="gu-input cv-srvprofile-crew"
                    type="number"
                    min={0}
                    value={definition.crewMin}
                    onChange={(e) => def({ crewMin: e.target.value })}
                  />
                  <input
                    aria-label={t("profile.hangar.defCrew")}
                    className="gu-input cv-srvprofile-crew"
                    type="number"
                    min={0}
                    value={definition.crewMax}
                    onChange={(e) => def({ crewMax: e.target.value })}
                  />
                </span>
              )}
            </Field>
          </div>
          <div className="cv-srvprofile-actions">
            <Button
              variant="primary"
              disabled={creating || !definition.name.trim()}
              onClick={() => void create()}
              testId="hangar-def-create"
            >
              {t("profile.hangar.newDefinition")}
            </Button>
            <Button variant="ghost" onClick={() => setDefinition(null)}>
              {t("common.cancel")}
            </Button>
          </div>
        </fieldset>
      )}
      <div className="cv-srvprofile-grid">
        {input(t("profile.hangar.nickname"), "nickname", 60)}
        {input(t("profile.hangar.serial"), "serial", 60)}
        {select(
          t("profile.hangar.visibility"),
          form.visibility,
          VISIBILITIES,
          "profile.ops.visibility",
          "visibility",
        )}
        {select(
          t("profile.hangar.availability"),
          form.availability,
          AVAILABILITIES,
          "profile.hangar.availability",
          "availability",
        )}
        {select(
          t("profile.hangar.status"),
          form.status,
          STATUSES,
          "profile.hangar.status",
          "status",
        )}
        {input(t("profile.hangar.loadout"), "loadout", 200)}
      </div>
      <Field label={t("profile.hangar.notes")}>
        {({ controlId }) => (
          <textarea
            id={controlId}
            className="gu-input"
            rows={2}
            maxLength={400}
            value={form.notes}
            onChange={(e) => set({ notes: e.target.value })}
          />
        )}
      </Field>
      <div className="cv-srvprofile-actions">
        <Button
          type="submit"
          variant="primary"
          disabled={busy || !form.definitionId}
          testId="hangar-save"
        >
          {t("common.save")}
        </Button>
        <Button variant="ghost" onClick={onCancel}>
          {t("common.cancel")}
        </Button>
      </div>
    </form>
  );
}
