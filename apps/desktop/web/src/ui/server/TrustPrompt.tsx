import { useState } from "react";
import { errorText } from "../../base/server/errors";
import { Button, ErrorText, Field } from "../kit/basics";
import { useI18n } from "../context";
import type { LinkPort } from "./port";
import type { TrustRequest } from "../../platform/server/managed";

/** A managed server nobody has vouched for yet: check an invite, then the fingerprint. */
export function TrustPrompt({
  link,
  request,
}: {
  link: LinkPort;
  request: TrustRequest;
}) {
  const { t } = useI18n();
  const [invite, setInvite] = useState("");
  const [reviewed, setReviewed] = useState(false);
  const [fingerprint, setFingerprint] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const close = (
    <Button onClick={() => link.closeTrust()} testId="trust-close">
      {t("server.trust.close")}
    </Button>
  );

  if ("firstContact" in request) {
    const { name, keyId } = request.firstContact;
    return (
      <section className="cv-trust" data-testid="trust-prompt">
        <p>{t("server.trust.firstContact", { name })}</p>
        <p>{t("server.trust.identity", { keyId })}</p>
        {close}
      </section>
    );
  }

  const { name, why } = request.needsInvite;
  return (
    <section className="cv-trust" data-testid="trust-prompt">
      <p>{t("server.trust.stopped", { name })}</p>
      <p className="cv-muted">{t("server.trust.why", { why })}</p>
      <Field label={t("server.trust.invite", { name })}>
        {({ controlId }) => (
          <textarea
            id={controlId}
            className="gu-input"
            rows={2}
            placeholder={t("server.trust.invite.placeholder")}
            value={invite}
            onChange={(e) => {
              setInvite(e.target.value);
              setReviewed(false);
              setError(null);
            }}
            data-testid="trust-invite"
          />
        )}
      </Field>
      {!reviewed ? (
        <div className="cv-connect-actions">
          <Button
            variant="primary"
            disabled={busy || invite.trim() === ""}
            onClick={() =>
              void run(async () => {
                await link.reviewInvite(invite);
                setReviewed(true);
              })
            }
            testId="trust-check"
          >
            {busy ? t("server.trust.checking") : t("server.trust.check")}
          </Button>
          {close}
        </div>
      ) : (
        <>
          <p data-testid="trust-reviewed">
            {t("server.trust.reviewed", { name })}
          </p>
          <Field label={t("server.trust.fingerprint")}>
            {({ controlId }) => (
              <input
                id={controlId}
                className="gu-input"
                placeholder={t("server.trust.fingerprint.placeholder")}
                value={fingerprint}
                onChange={(e) => {
                  setFingerprint(e.target.value);
                  setError(null);
                }}
                data-testid="trust-fingerprint"
              />
            )}
          </Field>
          <div className="cv-connect-actions">
            <Button
              variant="primary"
              disabled={busy || fingerprint.trim() === ""}
              onClick={() =>
                void run(() => link.confirmInvite(invite, fingerprint))
              }
              testId="trust-confirm"
            >
              {busy ? t("server.trust.checking") : t("server.trust.confirm")}
            </Button>
            <Button onClick={() => link.closeTrust()} testId="trust-cancel">
              {t("server.trust.cancel")}
            </Button>
          </div>
        </>
      )}
      <ErrorText testId="trust-error">{error}</ErrorText>
    </section>
  );
}
