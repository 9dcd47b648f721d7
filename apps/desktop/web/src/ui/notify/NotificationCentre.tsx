import { useEffect, useRef } from "react";
import type { NotifyAction } from "../../base/notify/feeds";
import type {
  NotificationItem,
  NotificationRouter,
  NotifyTitle,
} from "../../base/notify/router";
import { Button } from "../kit/basics";
import { useI18n, useServices, useStreamer } from "../context";

type Item = NotificationItem<NotifyAction>;

export function useTitle(): (title: NotifyTitle, category: string) => string {
  const { t } = useI18n();
  const streamer = useStreamer();
  return (title, category) => {
    if ("text" in title)
      return streamer.on && category === "mentions"
        ? t("streamer.maskedBody")
        : title.text;
    const args: Record<string, string | number> = {};
    for (const [k, v] of Object.entries(title.args ?? {}))
      if (typeof v === "string" || typeof v === "number") args[k] = v;
    return t(title.key, args);
  };
}

/** The bell with the count of unread items that ask for attention. */
export function NotifyBell({
  count,
  onOpen,
}: {
  count: number;
  onOpen(): void;
}) {
  const { t } = useI18n();
  return (
    <button
      type="button"
      className="cv-button cv-button-ghost cv-bell"
      title={t("notify.open")}
      data-testid="notify-bell"
      onClick={onOpen}
    >
      <span aria-hidden="true">🔔</span>
      <span className="cv-visually-hidden">{t("notify.open")}</span>
      {count > 0 && (
        <span className="cv-bell-badge" data-testid="notify-badge">
          {count}
        </span>
      )}
    </button>
  );
}

/** The notification centre: focus mode, snooze, digest and every listed item. */
export function NotificationCentre({
  router,
  focusMode,
  onClose,
  onRun,
}: {
  router: NotificationRouter<NotifyAction>;
  focusMode: string;
  onClose(): void;
  onRun(action: NotifyAction): void;
}) {
  const { t, fmt } = useI18n();
  const { env } = useServices();
  const title = useTitle();
  const streamer = useStreamer();
  const dialog = useRef<HTMLDivElement>(null);
  const now = env.clock.now();
  const snoozed = router.snoozedUntil > now;
  const items = router.list();
  const digest = router.digest;

  useEffect(() => {
    dialog.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  const time = (ms: number) =>
    new Date(ms).toLocaleTimeString(undefined, {
      hour: "2-digit",
      minute: "2-digit",
    });
  const row = (item: Item) => {
    const read = router.isRead(item.id);
    return (
      <li
        key={item.id}
        className={`cv-notify-item${read ? "" : " cv-notify-unread"}`}
        data-testid={`notify-item-${item.id}`}
        data-kind={item.kind}
      >
        <span
          className={`cv-notify-dot cv-notify-${item.kind}`}
          aria-hidden="true"
        />
        <div className="cv-notify-body">
          <span className="cv-notify-title">
            {title(item.title, item.category)}
            {item.count > 1 && <span className="cv-muted"> ×{item.count}</span>}
          </span>
          {item.detail && !streamer.on && (
            <span className="cv-notify-detail">{item.detail}</span>
          )}
          <span className="cv-notify-meta">
            <span className="cv-chip">{t(`notify.kind.${item.kind}`)}</span>
            <span className="cv-muted">
              {item.at
                ? fmt.relative(item.at, now)
                : fmt.relative(new Date(item.seenAt).toISOString(), now)}
            </span>
            {item.escalated && (
              <span className="cv-text-danger">{t("notify.escalated")}</span>
            )}
          </span>
        </div>
        <span className="cv-notify-actions">
          {item.action && (
            <Button
              onClick={() => {
                router.markRead(item.id);
                onRun(item.action!);
                onClose();
              }}
            >
              {t("notify.open.action")}
            </Button>
          )}
          {!read && (
            <Button
              variant="ghost"
              label={t("notify.markRead")}
              title={t("notify.markRead")}
              onClick={() => router.markRead(item.id)}
            >
              ✓
            </Button>
          )}
        </span>
      </li>
    );
  };

  return (
    <div
      ref={dialog}
      role="dialog"
      aria-label={t("notify.title")}
      tabIndex={-1}
      className="cv-notify-centre gu-glass"
      data-testid="notify-centre"
    >
      <header className="cv-notify-head">
        <h2>{t("notify.title")}</h2>
        <span
          className="cv-chip"
          title={t("notify.mode", { mode: t(`settings.focus.${focusMode}`) })}
        >
          {t(`settings.focus.${focusMode}`)}
        </span>
        {snoozed ? (
          <Button
            title={t("notify.snoozed", { time: time(router.snoozedUntil) })}
            onClick={() => router.snooze(0)}
          >
            {t("notify.unsnooze")}
          </Button>
        ) : (
          <Button
            testId="notify-snooze"
            onClick={() => router.snooze(env.clock.now() + 3600_000)}
          >
            {t("notify.snooze")}
          </Button>
        )}
        <Button
          disabled={items.length === 0}
          onClick={() => router.markAllRead()}
        >
          {t("notify.markAllRead")}
        </Button>
        <Button
          variant="ghost"
          label={t("common.close")}
          title={t("common.close")}
          onClick={onClose}
        >
          ✕
        </Button>
      </header>
      {digest && (
        <section
          className="cv-notify-digest"
          aria-label={t("notify.digest.title", {
            mode: t(`settings.focus.${digest.mode}`),
          })}
          data-testid="notify-digest"
        >
          <h3>
            {t("notify.digest.title", {
              mode:
                digest.mode === "snoozed"
                  ? t("notify.snoozedMode")
                  : t(`settings.focus.${digest.mode}`),
            })}
          </h3>
          <ul className="cv-notify-list">
            {digest.items.slice(0, 8).map(row)}
          </ul>
          <Button variant="ghost" onClick={() => router.dismissDigest()}>
            {t("notify.digest.dismiss")}
          </Button>
        </section>
      )}
      {items.length ? (
        <ul className="cv-notify-list">{items.map(row)}</ul>
      ) : (
        <p className="cv-muted">{t("notify.empty")}</p>
      )}
    </div>
  );
}
