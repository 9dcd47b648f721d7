import { useEffect, useId, useRef, useState } from "react";
import {
  ACCENT_SWATCHES,
  FIELD_LIMITS,
  type FormField,
  type OperationalProfile,
  type ProfileForm,
  VISIBILITIES,
  formChanged,
  formOf,
  initials,
  lowContrast,
  profileFrom,
  saveParams,
} from "../../base/serverProfile/form";
import { type OwnedAsset, assetLabel } from "../../base/serverProfile/hangar";
import {
  MEDIA_SLOTS,
  type SlotName,
  checkDataUrl,
  checkFile,
  safeMedia,
  slotHint,
} from "../../base/serverProfile/media";
import { opsErrorSentence } from "../../base/ops/rules";
import { isHexColour } from "../../base/kit/identity";
import { useI18n } from "../context";
import { Button, ErrorText, Field, Muted } from "../kit/basics";
import { Select } from "../kit/Select";
import type { ProfilePort } from "./port";

const SLOT_FIELD: Record<SlotName, FormField> = {
  avatar: "avatarImage",
  banner: "bannerImage",
  voice: "voiceLine",
};

function readDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () =>
      resolve(typeof reader.result === "string" ? reader.result : "");
    reader.onerror = () => reject(new Error("unreadable"));
    reader.readAsDataURL(file);
  });
}

export function OperationalProfileCard({
  port,
  profile,
  error,
  hangar,
  onSaved,
}: {
  port: ProfilePort;
  profile: OperationalProfile | null;
  error: string | null;
  hangar: OwnedAsset[];
  onSaved(profile: OperationalProfile): void;
}) {
  const { t, fmt } = useI18n();
  const [form, setForm] = useState<ProfileForm | null>(
    profile ? formOf(profile) : null,
  );
  const [busy, setBusy] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [mediaError, setMediaError] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  const inputs = useRef<Partial<Record<SlotName, HTMLInputElement | null>>>({});
  const shipLabelId = useId();

  // A newly loaded or saved profile replaces the form.
  useEffect(() => {
    setForm(profile ? formOf(profile) : null);
  }, [profile]);

  if (!port.online)
    return (
      <Card>
        <Muted>{t("common.offline")}</Muted>
      </Card>
    );
  if (!profile || !form)
    return (
      <Card>
        {error ? (
          <ErrorText testId="ops-profile-error">{error}</ErrorText>
        ) : (
          <Muted>{t("common.loading")}</Muted>
        )}
      </Card>
    );

  const changed = formChanged(form, profile);
  const set = (patch: Partial<ProfileForm>) => {
    setForm({ ...form, ...patch });
    setSaved(false);
  };
  const text = (field: FormField) => ({
    value: form[field],
    maxLength: FIELD_LIMITS[field],
    onChange: (e: { target: { value: string } }) =>
      set({ [field]: e.target.value }),
  });

  const choose = async (slot: SlotName, file: File | undefined) => {
    if (!file) return;
    const media = MEDIA_SLOTS[slot];
    const refusal = checkFile(media, file, t);
    if (refusal) return setMediaError(refusal);
    let url: string;
    try {
      url = await readDataUrl(file);
    } catch {
      return setMediaError(t("profile.media.unread"));
    }
    const bad = checkDataUrl(media, url, t);
    if (bad) return setMediaError(bad);
    setMediaError(null);
    set(
      slot === "voice"
        ? { voiceLine: url, voiceLineName: file.name.slice(0, 120) }
        : { [SLOT_FIELD[slot]]: url },
    );
  };

  const save = async () => {
    setBusy(true);
    setSaveError(null);
    try {
      const next = profileFrom(
        await port.call("ops.profile.set", saveParams(form, profile)),
      );
      onSaved(next);
      setSaved(true);
    } catch (e) {
      // The form stays as typed: the user decides what to do with a refusal.
      setSaveError(opsErrorSentence(e, t));
    } finally {
      setBusy(false);
    }
  };

  const avatar = safeMedia(MEDIA_SLOTS.avatar, form.avatarImage);
  const banner = safeMedia(MEDIA_SLOTS.banner, form.bannerImage);
  const voice = safeMedia(MEDIA_SLOTS.voice, form.voiceLine);
  const accent = isHexColour(form.accentColor)
    ? form.accentColor
    : "var(--cv-cyan)";

  const slotButtons = (
    slot: SlotName,
    keys: [string, string, string],
    present: boolean,
  ) => (
    <div className="cv-srvprofile-slot">
      <input
        ref={(el) => {
          inputs.current[slot] = el;
        }}
        type="file"
        hidden
        accept={MEDIA_SLOTS[slot].types.join(",")}
        data-testid={`ops-profile-file-${slot}`}
        onChange={(e) => {
          void choose(slot, e.target.files?.[0]);
          e.target.value = "";
        }}
      />
      <Button disabled={busy} onClick={() => inputs.current[slot]?.click()}>
        {t(present ? keys[1] : keys[0])}
      </Button>
      {present && (
        <Button
          variant="ghost"
          disabled={busy}
          onClick={() =>
            set(
              slot === "voice"
                ? { voiceLine: "", voiceLineName: "" }
                : { [SLOT_FIELD[slot]]: "" },
            )
          }
        >
          {t(keys[2])}
        </Button>
      )}
      <span className="cv-muted cv-srvprofile-hint">
        {slotHint(MEDIA_SLOTS[slot], t)}
      </span>
    </div>
  );

  const preferredKnown =
    form.preferredAssetId === "" ||
    hangar.some((a) => a.id === form.preferredAssetId);
  const shipOptions = [
    { value: "", label: t("profile.ops.preferredShipNone") },
    ...hangar.map((a) => ({ value: a.id, label: assetLabel(a) })),
  ];
  const myQualifications = port.memberQualifications.filter(
    (q) => q.accountId === port.accountId,
  );

  return (
    <Card>
      <div className="cv-srvprofile-presentation">
        <div className="cv-srvprofile-banner" data-testid="ops-profile-banner">
          {banner ? (
            <img src={banner} alt={t("profile.ops.bannerAlt")} />
          ) : (
            <span className="cv-muted">{t("profile.ops.bannerEmpty")}</span>
          )}
        </div>
        <div
          className="cv-srvprofile-avatar"
          style={{ borderColor: accent, color: accent }}
        >
          {avatar ? (
            <img src={avatar} alt={t("profile.ops.avatarAlt")} />
          ) : (
            <span aria-hidden="true">{initials(form.callsign)}</span>
          )}
        </div>
      </div>
      <h4>{t("profile.ops.presentation")}</h4>
      {slotButtons(
        "avatar",
        [
          "profile.ops.choosePicture",
          "profile.ops.replacePicture",
          "profile.ops.removePicture",
        ],
        form.avatarImage !== "",
      )}
      {slotButtons(
        "banner",
        [
          "profile.ops.chooseBanner",
          "profile.ops.replaceBanner",
          "profile.ops.removeBanner",
        ],
        form.bannerImage !== "",
      )}
      <ErrorText testId="ops-profile-media-error">{mediaError}</ErrorText>
      <Field label={t("profile.ops.accent")} hint={t("profile.ops.accentHint")}>
        {({ controlId, describedBy }) => (
          <div
            id={controlId}
            className="cv-srvprofile-swatches"
            role="group"
            aria-describedby={describedBy}
          >
            {ACCENT_SWATCHES.map((c) => (
              <button
                key={c}
                type="button"
                className="cv-srvprofile-swatch"
                style={{ background: c }}
                aria-label={c}
                aria-pressed={form.accentColor === c}
                onClick={() => set({ accentColor: c })}
              />
            ))}
            <Button variant="ghost" onClick={() => set({ accentColor: "" })}>
              {t("profile.ops.accentReset")}
            </Button>
          </div>
        )}
      </Field>
      {lowContrast(form.accentColor) && (
        <p className="cv-text-warning" data-testid="ops-profile-contrast">
          {t("profile.ops.accentLowContrast")}
        </p>
      )}
      <h4>{t("profile.ops.voiceLine")}</h4>
      <Muted>{t("profile.ops.voiceLineHint")}</Muted>
      {voice && (
        // Never plays by itself: no autoplay, only the user's press.
        <audio
          controls
          preload="none"
          src={voice}
          className="cv-srvprofile-audio"
        />
      )}
      {slotButtons(
        "voice",
        [
          "profile.ops.chooseVoice",
          "profile.ops.replaceVoice",
          "profile.ops.removeVoice",
        ],
        form.voiceLine !== "",
      )}
      {form.voiceLine !== "" && (
        <Field label={t("profile.ops.voiceLineName")}>
          {({ controlId }) => (
            <input
              id={controlId}
              className="gu-input"
              {...text("voiceLineName")}
            />
          )}
        </Field>
      )}

      <h4>{t("profile.ops.identity")}</h4>
      <div className="cv-srvprofile-grid">
        <Field label={t("profile.ops.callsign")}>
          {({ controlId }) => (
            <input
              id={controlId}
              className="gu-input"
              data-testid="ops-profile-callsign"
              {...text("callsign")}
            />
          )}
        </Field>
        <Field label={t("profile.ops.preferredRole")}>
          {({ controlId }) => (
            <input
              id={controlId}
              className="gu-input"
              placeholder={t("profile.ops.preferredRolePlaceholder")}
              {...text("preferredRole")}
            />
          )}
        </Field>
        <Field label={t("profile.ops.handle")}>
          {({ controlId }) => (
            <input id={controlId} className="gu-input" {...text("handle")} />
          )}
        </Field>
        <Field label={t("profile.ops.visibility")}>
          {({ controlId }) => (
            <Select
              id={controlId}
              className="gu-input"
              value={form.visibility}
              onChange={(v) => set({ visibility: v })}
            >
              {VISIBILITIES.map((v) => (
                <option key={v} value={v}>
                  {t(`profile.ops.visibility.${v}`)}
                </option>
              ))}
            </Select>
          )}
        </Field>
      </div>
      <Field
        label={t("profile.ops.declaredFleet")}
        hint={t("profile.ops.declaredFleetHint")}
      >
        {({ controlId, describedBy }) => (
          <input
            id={controlId}
            aria-describedby={describedBy}
            className="gu-input"
            placeholder={t("profile.ops.declaredFleetPlaceholder")}
            {...text("declaredFleet")}
          />
        )}
      </Field>
      <Field label={t("profile.ops.bio")}>
        {({ controlId }) => (
          <textarea
            id={controlId}
            className="gu-input"
            rows={3}
            {...text("bio")}
          />
        )}
      </Field>

      <h4>{t("profile.ops.ships")}</h4>
      <Muted>{t("profile.ops.shipsHint")}</Muted>
      {hangar.length === 0 ? (
        <Muted>{t("profile.ops.preferredShipEmptyHangar")}</Muted>
      ) : (
        <div className="cv-field">
          <span className="cv-field-label" id={shipLabelId}>
            {t("profile.ops.preferredShip")}
          </span>
          <Select
            labelledBy={shipLabelId}
            value={form.preferredAssetId}
            options={shipOptions}
            searchable={hangar.length > 8}
            onChange={(v) => set({ preferredAssetId: v })}
            data-testid="ops-profile-preferred-ship"
          />
        </div>
      )}
      {!preferredKnown && (
        <p className="cv-text-warning">
          {t("profile.ops.preferredShipMissing")}
        </p>
      )}
      <Field
        label={t("profile.ops.preferredLoadout")}
        hint={t("profile.ops.preferredLoadoutHint")}
      >
        {({ controlId, describedBy }) => (
          <input
            id={controlId}
            aria-describedby={describedBy}
            className="gu-input"
            placeholder={t("profile.ops.preferredLoadoutPlaceholder")}
            {...text("preferredLoadout")}
          />
        )}
      </Field>

      <ErrorText testId="ops-profile-save-error">{saveError}</ErrorText>
      <div className="cv-srvprofile-actions">
        <Button
          variant="primary"
          disabled={busy || !changed}
          onClick={() => void save()}
          testId="ops-profile-save"
        >
          {t("common.save")}
        </Button>
        <Button
          disabled={busy || !changed}
          onClick={() => set(formOf(profile))}
        >
          {t("profile.ops.revert")}
        </Button>
        {saved && !changed ? (
          <span className="cv-text-success" data-testid="ops-profile-saved">
            {t("profile.ops.saved")}
          </span>
        ) : changed ? (
          <span className="cv-text-warning">{t("profile.ops.unsaved")}</span>
        ) : null}
        {profile.updatedAt && (
          <span className="cv-muted">
            {t("profile.ops.updated", {
              when: fmt.relative(profile.updatedAt),
            })}
          </span>
        )}
      </div>

      <h4>{t("profile.ops.qualifications")}</h4>
      {myQualifications.length === 0 ? (
        <Muted>{t("profile.ops.noQualifications")}</Muted>
      ) : (
        <p>
          {myQualifications.map((q, i) => {
            const def = port.qualifications.find(
              (d) => d.id === q.qualificationId,
            );
            const expires = typeof q.expiresAt === "string" && q.expiresAt;
            return (
              <span
                key={i}
                title={typeof q.notes === "string" ? q.notes : undefined}
              >
                {i > 0 && " · "}✓ {String(def?.name ?? q.qualificationId)}
                {expires &&
                  ` ${t("profile.ops.qualExpires", { when: fmt.dateTime(expires, { dateStyle: "medium" }) })}`}
              </span>
            );
          })}
        </p>
      )}
    </Card>
  );
}

function Card({ children }: { children: React.ReactNode }) {
  const { t } = useI18n();
  return (
    <section
      className="gu-glass cv-srvprofile-card"
      data-testid="ops-profile-card"
    >
      <h3>{t("profile.ops.title")}</h3>
      <Muted>{t("profile.ops.subtitle")}</Muted>
      {children}
    </section>
  );
}
