import { useEffect, useState } from "react";
import { localDate } from "../../base/chat/time";
import { parseTimestamp } from "../../base/time";
import { clipChars } from "../../base/kit/identity";
import { useI18n } from "../context";
import { useIdentity } from "./context";
import type { IdentityPort } from "./port";
import { Field } from "../kit/basics";

/** A stored profile picture as a data URL; none for no key, a failure or an empty answer. */
/**
 * A stored picture as a loadable source. The root, which provides the
 * identity port rather than sitting under it, passes the port itself.
 */
export function useProfileImage(
  key: string | null | undefined,
  port?: IdentityPort,
): string | null {
  const provided = useIdentity();
  const identity = port ?? provided;
  const [src, setSrc] = useState<{ key: string; src: string | null } | null>(
    null,
  );
  useEffect(() => {
    if (!key) return;
    let live = true;
    identity.profileImage(key).then(
      (url) => live && setSrc({ key, src: url || null }),
      () => live && setSrc({ key, src: null }),
    );
    return () => {
      live = false;
    };
  }, [identity, key]);
  return key && src?.key === key ? src.src : null;
}

/** "<id> · created <date>" under a card's name. */
export function CreatedLine({
  id,
  createdAt,
}: {
  id: string;
  createdAt: string;
}) {
  const { locale, t } = useI18n();
  const ms = parseTimestamp(createdAt);
  return (
    <p className="cv-muted cv-card-meta">
      {t("identity.created", {
        id,
        date: ms === null ? t("common.unknown") : localDate(ms, locale),
      })}
    </p>
  );
}

/** A labelled one-line field that takes at most `limit` characters and counts them. */
export function LimitedField(p: {
  label: string;
  value: string;
  limit: number;
  onChange(value: string): void;
  placeholder?: string;
  error?: string | null;
  errorTestId?: string;
  testId?: string;
  narrow?: boolean;
}) {
  const used = Array.from(p.value).length;
  return (
    <Field
      label={p.label}
      error={p.error}
      errorTestId={p.errorTestId}
      hint={`${used}/${p.limit}`}
    >
      {({ controlId, describedBy }) => (
        <input
          id={controlId}
          className={p.narrow ? "gu-input cv-status-emoji" : "gu-input"}
          placeholder={p.placeholder}
          value={p.value}
          onChange={(e) => p.onChange(clipChars(e.target.value, p.limit))}
          aria-describedby={describedBy}
          data-testid={p.testId}
        />
      )}
    </Field>
  );
}
