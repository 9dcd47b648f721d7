import { useEffect, useState } from "react";
import type { QueueEntry } from "../../base/notify/spoken";
import { Button } from "../kit/basics";
import { useI18n } from "../context";

/** The bar above the content while an order is read or waits to be read. */
export function SpokenBar({
  speaking,
  queued,
  waitingForMic,
  gone,
  onStop,
  onReadAloud,
  onDismiss,
}: {
  speaking: QueueEntry | null;
  queued: QueueEntry[];
  waitingForMic: boolean;
  /** Whether the entry's order was withdrawn or superseded since it was queued. */
  gone(entry: QueueEntry): boolean;
  onStop(): void;
  /** Reads the first entry now; answers why not, or null. */
  onReadAloud(entry: QueueEntry): string | null;
  onDismiss(): void;
}) {
  const { t } = useI18n();
  const first = speaking ?? queued[0] ?? null;
  const [note, setNote] = useState<string | null>(null);
  useEffect(() => setNote(null), [first?.key]);
  if (!first) return null;
  const shownNote = note ?? (gone(first) ? t("spoken.gone") : null);
  const more = queued.length - (speaking ? 0 : 1);
  return (
    <div className="cv-spoken-bar" role="status" data-testid="spoken-bar">
      <span aria-hidden="true">{speaking ? "🔊" : "🗒"}</span>
      <span className={first.urgent ? "cv-text-danger" : undefined}>
        {t(speaking ? "spoken.reading" : "spoken.order", { text: first.text })}
      </span>
      {waitingForMic && <span className="cv-muted">{t("spoken.waiting")}</span>}
      {more > 0 && (
        <span className="cv-muted">{t("spoken.more", { count: more })}</span>
      )}
      {speaking ? (
        <Button onClick={onStop}>{t("spoken.stop")}</Button>
      ) : (
        <Button onClick={() => setNote(onReadAloud(first))}>
          {t("spoken.read")}
        </Button>
      )}
      <Button
        variant="ghost"
        label={t("spoken.dismissLabel")}
        onClick={onDismiss}
      >
        {t("spoken.dismiss")}
      </Button>
      {shownNote && (
        <span className="cv-muted cv-spoken-note" data-testid="spoken-note">
          {shownNote}
        </span>
      )}
    </div>
  );
}
