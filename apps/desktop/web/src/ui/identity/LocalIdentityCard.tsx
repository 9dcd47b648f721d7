import { useEffect, useState } from "react";
import { cardInitials, clipChars } from "../../base/kit/identity";
import { errorText } from "../../base/errorText";
import type {
  CustomStatus,
  ImageChange,
  UserProfile,
} from "../../platform/host/records";
import { useHost } from "../context";
import { Button, ErrorText, Field, Glass } from "../kit/basics";
import { CreatedLine, LimitedField, useProfileImage } from "./shared";

export const ACCENT_SWATCHES = [
  "#35e0e0",
  "#5ef2f2",
  "#3b82f6",
  "#34d399",
  "#f5b544",
  "#f87171",
] as const;

const NAME_LIMIT = 80;
const BIO_LIMIT = 600;
const STATUS_EMOJI_LIMIT = 8;
const STATUS_TEXT_LIMIT = 128;

type Slot = "avatar" | "banner";
interface Pending {
  change: ImageChange;
  preview: string | null;
}

export interface ProfileSave {
  displayName: string;
  avatarColor: string;
  bio: string;
  avatar: ImageChange | null;
  banner: ImageChange | null;
  expectedRevision: number;
}

export interface LocalIdentityCardProps {
  profile: UserProfile;
  saving: boolean;
  /** Answers the host's refusal, or null when saved. */
  onSave(record: ProfileSave): Promise<string | null>;
  /** Offered by the root when the custom status can be set. */
  onSetStatus?(status: CustomStatus | null): Promise<string | null>;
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
  const host = useHost();
  const { profile } = p;
  const [name, setName] = useState(profile.displayName);
  const [colour, setColour] = useState(profile.avatarColor);
  const [bio, setBio] = useState(profile.bio);
  const [pending, setPending] = useState<Partial<Record<Slot, Pending>>>({});
  const [error, setError] = useState<string | null>(null);
  const storedAvatar = useProfileImage(profile.avatarImageKey);
  const storedBanner = useProfileImage(profile.bannerImageKey);

  // The answered record replaces the shown one.
  useEffect(() => {
    setName(profile.displayName);
    setColour(profile.avatarColor);
    setBio(profile.bio);
    setPending({});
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
    let chosen: string | string[] | null;
    try {
      chosen = await host.openFileDialog({
        multiple: false,
        filters: [
          { name: "Images", extensions: ["png", "jpg", "jpeg", "gif", "webp"] },
        ],
      });
    } catch (e) {
      setError(errorText(e));
      return;
    }
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    if (!path) return;
    try {
      const preview = await host.invoke("profile_image_preview", {
        slot,
        sourcePath: path,
      });
      setPending((all) => ({
        ...all,
        [slot]: { change: { action: "set", path }, preview },
      }));
      setError(null);
    } catch (e) {
      setError(errorText(e));
    }
  };
  const remove = (slot: Slot) =>
    setPending((all) => ({
      ...all,
      [slot]: { change: { action: "clear" }, preview: null },
    }));

  const save = async () => {
    const refusal = await p.onSave({
      displayName: name.trim(),
      avatarColor: colour,
      bio,
      avatar: pending.avatar?.change ?? null,
      banner: pending.banner?.change ?? null,
      expectedRevision: profile.revision ?? 0,
    });
    setError(refusal);
  };
  const revert = () => {
    setName(profile.displayName);
    setColour(profile.avatarColor);
    setBio(profile.bio);
    setPending({});
    setError(null);
  };

  return (
    <Glass
      as="section"
      className="cv-card"
      aria-labelledby="local-identity-title"
      data-testid="local-identity"
    >
      <h2 id="local-identity-title">Local identity</h2>
      <p className="cv-muted">
        Saved on this device. Applying it to a server is a separate step on your
        operational profile.
      </p>

      <div className="cv-banner-area" data-testid="banner-area">
        {banner ? (
          <img src={banner} alt="Banner" className="cv-banner-image" />
        ) : (
          <span className="cv-muted">No banner</span>
        )}
        <PictureActions
          slot="banner"
          words={["Choose banner", "Change banner"]}
          has={hasPicture("banner")}
          onChoose={choose}
          onRemove={remove}
        />
      </div>

      <div className="cv-identity-head">
        {avatar ? (
          <img
            src={avatar}
            alt="Avatar"
            className="cv-identity-avatar"
            data-testid="avatar-image"
          />
        ) : (
          <span
            className="cv-identity-avatar"
            role="img"
            aria-label={`Avatar: ${cardInitials(name)}`}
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
            words={["Choose picture", "Change picture"]}
            has={hasPicture("avatar")}
            onChoose={choose}
            onRemove={remove}
          />
        </div>
      </div>
      <p className="cv-muted">
        Pictures are copied into Corvalen when you save, so you can move or
        delete the original afterwards.
      </p>

      <LimitedField
        label="Display name"
        value={name}
        limit={NAME_LIMIT}
        onChange={setName}
        error={error}
        errorTestId="identity-error"
        testId="display-name"
      />
      <Field label="About" hint={`${chars(bio)}/${BIO_LIMIT}`}>
        {({ controlId, describedBy }) => (
          <textarea
            id={controlId}
            className="gu-input"
            placeholder="Hauling ore, mostly."
            value={bio}
            rows={3}
            onChange={(e) => setBio(clipChars(e.target.value, BIO_LIMIT))}
            aria-describedby={describedBy}
          />
        )}
      </Field>
      <fieldset className="cv-swatches">
        <legend className="cv-field-label">Accent color</legend>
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
              onChange={() => setColour(c)}
              aria-label={c}
            />
          </label>
        ))}
      </fieldset>
      <div className="cv-card-actions">
        <Button
          variant="primary"
          disabled={p.saving || name.trim() === ""}
          onClick={() => void save()}
          testId="save-profile"
        >
          {p.saving ? "Saving…" : "Save"}
        </Button>
        <Button
          disabled={p.saving || !changed}
          onClick={revert}
          testId="revert-profile"
        >
          Revert
        </Button>
        {changed && <span className="cv-text-warning">Unsaved changes</span>}
      </div>

      {p.onSetStatus && (
        <StatusForm
          status={profile.customStatus}
          saving={p.statusSaving ?? false}
          onSet={p.onSetStatus}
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
  const [emoji, setEmoji] = useState(status?.emoji ?? "");
  const [text, setText] = useState(status?.text ?? "");
  const [error, setError] = useState<string | null>(null);
  const blank = emoji.trim() === "" && text.trim() === "";

  // The stored status, once answered, is what the fields show.
  useEffect(() => {
    setEmoji(status?.emoji ?? "");
    setText(status?.text ?? "");
  }, [status?.emoji, status?.text]);

  return (
    <div className="cv-status-form" data-testid="custom-status">
      <h3>Custom status</h3>
      <div className="cv-status-fields">
        <LimitedField
          label="Emoji"
          value={emoji}
          limit={STATUS_EMOJI_LIMIT}
          onChange={setEmoji}
          placeholder="🚀"
          narrow
        />
        <LimitedField
          label="What are you up to?"
          value={text}
          limit={STATUS_TEXT_LIMIT}
          onChange={setText}
          placeholder="In the hangar"
        />
      </div>
      <div className="cv-card-actions">
        <Button
          variant="primary"
          disabled={saving}
          onClick={() => void onSet(statusFrom(emoji, text)).then(setError)}
          testId="set-status"
        >
          Set status
        </Button>
        <Button
          disabled={saving || blank}
          onClick={() => {
            setEmoji("");
            setText("");
            void onSet(null).then(setError);
          }}
          testId="clear-status"
        >
          Clear
        </Button>
      </div>
      <ErrorText>{error}</ErrorText>
    </div>
  );
}

function PictureActions({
  slot,
  words: [choose, change],
  has,
  onChoose,
  onRemove,
}: {
  slot: Slot;
  words: [string, string];
  has: boolean;
  onChoose(slot: Slot): Promise<void>;
  onRemove(slot: Slot): void;
}) {
  return (
    <div className="cv-card-actions">
      <Button onClick={() => void onChoose(slot)} testId={`choose-${slot}`}>
        {has ? change : choose}
      </Button>
      {has && (
        <Button
          variant="ghost"
          onClick={() => onRemove(slot)}
          testId={`remove-${slot}`}
        >
          Remove
        </Button>
      )}
    </div>
  );
}
