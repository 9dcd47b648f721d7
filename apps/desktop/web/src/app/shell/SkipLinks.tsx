import { useI18n } from "../../ui/context";

/** The keyboard's shortcuts past the sidebar, into an open channel's messages or its composer. */
export function SkipLinks() {
  const { t } = useI18n();
  return (
    <>
      <a
        className="cv-skip-link"
        href="#cv-messages"
        data-testid="skip-to-messages"
        onClick={(e) => {
          // Moving the focus, not only the view: the message holding the
          // log's stop takes it, so the arrows work at once (the log itself
          // when it is empty).
          e.preventDefault();
          const log =
            e.currentTarget.ownerDocument.getElementById("cv-messages");
          (
            log?.querySelector<HTMLElement>(
              '[data-message-id][tabindex="0"]',
            ) ?? log
          )?.focus();
        }}
      >
        {t("nav.skipToMessages")}
      </a>
      <a
        className="cv-skip-link"
        href="#cv-composer"
        data-testid="skip-to-composer"
        onClick={(e) => {
          e.preventDefault();
          e.currentTarget.ownerDocument
            .querySelector<HTMLElement>('[data-testid="composer-input"]')
            ?.focus();
        }}
      >
        {t("nav.skipToComposer")}
      </a>
    </>
  );
}
