import { useEffect, useRef, useState } from "react";
import { cardInitials, clipChars } from "../../base/kit/identity";
import { failureText } from "../../base/errorText";
import { fileLimitKb, pictureRefusal } from "../../base/kit/pictures";
import type {
  CustomStatus,
  ImageChange,
  UserProfile,
} from "../../platform/host/records";
import { useI18n } from "../context";
import { Button, ErrorText, Field, Glass } from "../kit/basics";
import { useIdentity } from "./context";
import type { ProfileSave } from "./port";
import { CreatedLine, LimitedField, useProfileImage } from "./shared";

export type { ProfileSave } from "./port";

export const ACCENT_SWATCHES = [
  "#35e0e0",
  "#5ef2f2",
  "#3b82f6",
  "#34d399",
  "#f5b544",
  "#f87171",
] as const;

const NAME_LIMIT = 60;
const BIO_LIMIT = 600;
const STATUS_EMOJI_LIMIT = 8;
const STATUS_TEXT_LIMIT = 128;

type Slot = "avatar" | "banner";
interface Pending {
  change: ImageChange;
  preview: string | null;
}

export interface LocalIdentityCardProps {
  profile: UserProfile;
  saving: boolean;
  /** Offered by the root when the custom status can be set. */
  canSetStatus?: boolean;
  statusSaving?: boolean;
}

const chars = (s: string) => Array.from(s).length;

/** The status made from the two fields: none at all when both are blank. */
export function statusFrom(emoji: string, text: string): CustomStatus | null {
  const e = emoji.trim();
  const t = clipChars(text.trim(), STATUS_TEXT_LIMIT);
  if (e === "" && t === "") return null;
  return { emoji: e === "" ? null : e, text: t };
}

/** The "Local identity" form: name, pictures, about text, accent and custom status. */
export function LocalIdentityCard(p: LocalIdentityCardProps) {
  const identity = useIdentity();
  const { t } = useI18n();
  const { profile } = p;
  const [name, setName] = useState(profile.displayName);
  const [colour, setColour] = useState(profile.avatarColor);
  const [bio, setBio] = useState(profile.bio);
  const [pending, setPending] = useState<Partial<Record<Slot, Pending>>>({});
  const [error, setError] = useState<string | null>(null);
  const [refused, setRefused] = useState<Partial<Record<Slot, string | null>>>(
    {},
  );
  const [saved, setSaved] = useState(false);
  const storedAvatar = useProfileImage(profile.avatarImageKey);
  const storedBanner = useProfileImage(profile.bannerImageKey);

  // An answered record replaces only what it changed: a status set in the
  // meantime keeps a typed name and chosen pictures.
  const shownRecord = useRef(profile);
  useEffect(() => {
    const before = shownRecord.current;
    shownRecord.current = profile;
    if (before === profile) return;
    if (before.displayName !== profile.displayName)
      setName(profile.displayName);
    if (before.avatarColor !== profile.avatarColor)
      setColour(profile.avatarColor);
    if (before.bio !== profile.bio) setBio(profile.bio);
    setPending((all) => {
      const kept = { ...all };
      if (before.avatarImageKey !== profile.avatarImageKey) delete kept.avatar;
      if (before.bannerImageKey !== profile.bannerImageKey) delete kept.banner;
      return kept;
    });
  }, [profile]);

  const changed =
    name !== profile.displayName ||
    colour !== profile.avatarColor ||
    bio !== profile.bio ||
    pending.avatar !== undefined ||
    pending.banner !== undefined;

  const shown = (slot: Slot, stored: string | null) => {
    const change = pending[slot];
    if (change) return change.change.action === "set" ? change.preview : null;
    return stored;
  };
  const avatar = shown("avatar", storedAvatar);
  const banner = shown("banner", storedBanner);
  const hasPicture = (slot: Slot) =>
    pending[slot]
      ? pending[slot]!.change.action === "set"
      : (slot === "avatar"
          ? profile.avatarImageKey
          : profile.bannerImageKey) !== "";

  const choose = async (slot: Slot) => {
    try {
      const chosen = await identity.choosePicture(slot);
      setRefused((all) => ({ ...all, [slot]: null }));
      if (!chosen) return;
      setPending((all) => ({
        ...all,
        [slot]: {
          change: { action: "set", path: chosen.path },
          preview: chosen.preview,
        },
      }));
      setError(null);
      setSaved(false);
    } catch (e) {
      // Said beside the picture it is about, in the user's words.
      const text = failureText(e);
      const sentence = pictureRefusal(text, slot);
      setRefused((all) => ({
        ...all,
        [slot]: sentence ? t(sentence.key, sentence.values) : text,
      }));
    }
  };
  const remove = (slot: Slot) => {
    setSaved(false);
    setRefused((all) => ({ ...all, [slot]: null }));
    setPending((all) => ({
      ...all,
      [slot]: { change: { action: "clear" }, preview: null },
    }));
  };

  const save = async () => {
    setSaved(false);
    const record: ProfileSave = {
      displayName: name.trim(),
      avatarColor: colour,
      bio,
      avatar: pending.avatar?.change ?? null,
      banner: pending.banner?.change ?? null,
      expectedRevision: profile.revision ?? 0,
    };
    const refusal = await identity.saveProfile(record);
    setError(refusal);
    if (refusal === null) {
      setPending({});
      setSaved(true);
    }
  };
  const revert = () => {
    setName(profile.displayName);
    setColour(profile.avatarColor);
    setBio(profile.bio);
    setPending({});
    setError(null);
  };
  const edit =
    <T,>(set: (value: T) => void) =>
    (value: T) => {
      set(value);
      setSaved(false);
    };

  return (
    <Glass
      as="section"
      className="cv-card"
      aria-labelledby="local-identity-title"
      data-testid="local-identity"
    >
      <h2 id="local-identity-title">{t("identity.title")}</h2>
      <p className="cv-muted">{t("identity.intro")}</p>

      <div className="cv-banner-area" data-testid="banner-area">
        {banner ? (
          <img
            src={banner}
            alt={t("identity.banner")}
            className="cv-banner-image"
          />
        ) : (
          <span className="cv-muted">{t("identity.noBanner")}</span>
        )}
        <PictureActions
          slot="banner"
          words={[t("identity.chooseBanner"), t("identity.changeBanner")]}
          has={hasPicture("banner")}
          refusal={refused.banner ?? null}
          onChoose={choose}
          onRemove={remove}
        />
      </div>

      <div className="cv-identity-head">
        {avatar ? (
          <img
            src={avatar}
            alt={t("identity.avatar")}
            className="cv-identity-avatar"
            data-testid="avatar-image"
          />
        ) : (
          <span
            className="cv-identity-avatar"
            role="img"
            aria-label={t("identity.avatarInitials", {
              initials: cardInitials(name),
            })}
            style={{ background: colour }}
          >
            {cardInitials(name)}
          </span>
        )}
        <div>
          <p className="cv-identity-name" data-testid="profile-name">
            {profile.displayName}
          </p>
          <CreatedLine id={profile.id} createdAt={profile.createdAt} />
          <PictureActions
            slot="avatar"
            words={[t("identity.choosePicture"), t("identity.changePicture")]}
            has={hasPicture("avatar")}
            refusal={refused.avatar ?? null}
            onChoose={choose}
            onRemove={remove}
          />
        </div>
      </div>
      <p className="cv-muted">{t("identity.picturesCopied")}</p>

      <LimitedField
        label={t("identity.displayName")}
        value={name}
        limit={NAME_LIMIT}
        onChange={edit(setName)}
        error={error}
        errorTestId="identity-error"
        testId="display-name"
      />
      <Field label={t("identity.about")} hint={`${chars(bio)}/${BIO_LIMIT}`}>
        {({ controlId, describedBy }) => (
          <textarea
            id={controlId}
            className="gu-input"
            placeholder={t("identity.aboutPlaceholder")}
            value={bio}
            rows={3}
            onChange={(e) => edit(setBio)(clipChars(e.target.value, BIO_LIMIT))}
            aria-describedby={describedBy}
          />
        )}
      </Field>
      <fieldset className="cv-swatches">
        <legend className="cv-field-label">{t("identity.accent")}</legend>
        {ACCENT_SWATCHES.map((c) => (
          <label
            key={c}
            className="cv-swatch"
            style={{ background: c }}
            title={c}
          >
            <input
              type="radio"
              name="accent-color"
              value={c}
              checked={colour === c}
              onChange={() => edit(setColour)(c)}
              aria-label={c}
            />
          </label>
        ))}
      </fieldset>
      <div className="cv-card-actions">
        <Button
          variant="primary"
          disabled={p.saving || !changed || name.trim() === ""}
          onClick={() => void save()}
          testId="save-profile"
        >
          {p.saving ? t("common.saving") : t("common.save")}
        </Button>
        <Button
          disabled={p.saving || !changed}
          onClick={revert}
          testId="revert-profile"
        >
          {t("identity.revert")}
        </Button>
        {changed ? (
          <span className="cv-text-warning">{t("identity.unsaved")}</span>
        ) : (
          saved && (
            <span
              className="cv-saved"
              role="status"
              data-testid="profile-saved"
            >
              {t("identity.saved")}
            </span>
          )
        )}
        {name.trim() === "" && (
          <span className="cv-text-warning">{t("identity.nameNeeded")}</span>
        )}
      </div>

      {p.canSetStatus && (
        <StatusForm
          status={profile.customStatus}
          saving={p.statusSaving ?? false}
          onSet={identity.setCustomStatus}
        />
      )}
    </Glass>
  );
}

function StatusForm({
  status,
  saving,
  onSet,
}: {
  status: CustomStatus | null;
  saving: boolean;
  onSet(status: CustomStatus | null): Promise<string | null>;
}) {
  const { t } = useI18n();
  const [emoji, setEmoji] = useState(status?.emoji ?? "");
  const [text, setText] = useState(status?.text ?? "");
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState<string | null>(null);
  const blank = emoji.trim() === "" && text.trim() === "";
  const same =
    emoji.trim() === (status?.emoji ?? "") &&
    text.trim() === (status?.text ?? "");
  const run = async (next: CustomStatus | null, doneKey: string) => {
    setDone(null);
    const refusal = await onSet(next);
    setError(refusal);
    if (refusal === null) setDone(doneKey);
  };

  // The stored status, once answered, is what the fields show.
  useEffect(() => {
    setEmoji(status?.emoji ?? "");
    setText(status?.text ?? "");
  }, [status?.emoji, status?.text]);

  return (
    <div className="cv-status-form" data-testid="custom-status">
      <h3>{t("identity.status")}</h3>
      <div className="cv-status-fields">
        <LimitedField
          label={t("identity.statusEmoji")}
          value={emoji}
          limit={STATUS_EMOJI_LIMIT}
          onChange={(v) => {
            setEmoji(v);
            setDone(null);
          }}
          placeholder="🚀"
          narrow
        />
        <LimitedField
          label={t("identity.statusText")}
          value={text}
          limit={STATUS_TEXT_LIMIT}
          onChange={(v) => {
            setText(v);
            setDone(null);
          }}
          placeholder={t("identity.statusPlaceholder")}
        />
      </div>
      <div className="cv-card-actions">
        <Button
          variant="primary"
          disabled={saving || same}
          onClick={() =>
            void run(statusFrom(emoji, text), "identity.statusSet")
          }
          testId="set-status"
        >
          {t("identity.setStatus")}
        </Button>
        <Button
          disabled={saving || blank}
          onClick={() => {
            setEmoji("");
            setText("");
            void run(null, "identity.statusCleared");
          }}
          testId="clear-status"
        >
          {t("identity.clearStatus")}
        </Button>
        {done && (
          <span className="cv-saved" role="status" data-testid="status-saved">
            {t(done)}
          </span>
        )}
      </div>
      <ErrorText>{error}</ErrorText>
    </div>
  );
}

function PictureActions({
  slot,
  words: [choose, change],
  has,
  refusal,
  onChoose,
  onRemove,
}: {
  slot: Slot;
  words: [string, string];
  has: boolean;
  refusal: string | null;
  onChoose(slot: Slot): Promise<void>;
  onRemove(slot: Slot): void;
}) {
  const { t } = useI18n();
  const hintId = `picture-limit-${slot}`;
  return (
    <div className="cv-picture-actions">
      <div className="cv-card-actions">
        <Button
          onClick={() => void onChoose(slot)}
          testId={`choose-${slot}`}
          aria-describedby={hintId}
        >
          {has ? change : choose}
        </Button>
        {has && (
          <Button
            variant="ghost"
            onClick={() => onRemove(slot)}
            testId={`remove-${slot}`}
          >
            {t("identity.remove")}
          </Button>
        )}
      </div>
      <p className="cv-muted cv-small" id={hintId}>
        {t("identity.picture.limit", { limit: fileLimitKb(slot) })}
      </p>
      {refusal && (
        <p
          className="cv-field-error"
          role="alert"
          data-testid={`picture-error-${slot}`}
        >
          {refusal}
        </p>
      )}
    </div>
  );
}
