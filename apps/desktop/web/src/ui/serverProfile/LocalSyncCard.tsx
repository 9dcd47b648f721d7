import { useCallback, useEffect, useState } from "react";
import {
  type OperationalProfile,
  profileFrom,
} from "../../base/serverProfile/form";
import {
  type SyncPlan,
  planFor,
  syncButtons,
  syncLine,
} from "../../base/serverProfile/sync";
import { isObject } from "../../base/server/domain";
import { opsErrorSentence } from "../../base/ops/rules";
import { useI18n } from "../context";
import { Button, ErrorText, Muted } from "../kit/basics";
import type { ProfilePort } from "./port";

/**
 * "Your local profile": the host decides whether the local profile and this
 * account's are in step; this card shows that and carries out the choice.
 * Nothing is recorded unless every step of an action succeeded.
 */
export function LocalSyncCard({
  port,
  profile,
  onApplied,
}: {
  port: ProfilePort;
  profile: OperationalProfile;
  onApplied(profile: OperationalProfile): void;
}) {
  const { t } = useI18n();
  const [plan, setPlan] = useState<SyncPlan | null>(null);
  const [asked, setAsked] = useState(0);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const { server, accountId } = port;

  useEffect(() => {
    let live = true;
    port.syncPlan({ server, accountId, remoteMarker: profile.updatedAt }).then(
      (p) => live && setPlan(planFor(p, server, accountId)),
      () => live && setPlan(null),
    );
    return () => {
      live = false;
    };
    // Asked again after every action and whenever the profile's marker moves.
  }, [server, accountId, profile.updatedAt, asked]); // eslint-disable-line react-hooks/exhaustive-deps
  const again = useCallback(() => setAsked((n) => n + 1), []);

  if (!plan) return null;
  const line = syncLine(plan);
  const buttons = syncButtons(plan, port.protectedSave);

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    setNotice(null);
    try {
      await work();
      setNotice(t("profile.local.applied"));
    } catch (e) {
      setError(opsErrorSentence(e, t));
    } finally {
      setBusy(false);
      again();
    }
  };

  const apply = () =>
    run(async () => {
      const payload = await port.pushPayload({ ...profile });
      const saved = profileFrom(
        await port.call("ops.profile.set", {
          ...(isObject(payload) ? payload : {}),
          expectedUpdatedAt: profile.updatedAt,
        }),
      );
      await port.recordSync({
        server,
        accountId,
        remoteMarker: saved.updatedAt,
      });
      onApplied(saved);
    });
  const keep = () =>
    run(async () => {
      await port.recordSync({
        server,
        accountId,
        remoteMarker: profile.updatedAt,
      });
    });

  return (
    <section
      className="gu-glass cv-srvprofile-card"
      data-testid="local-sync-card"
      data-decision={plan.decision}
    >
      <h3>{t("profile.local.title")}</h3>
      <p data-testid="local-sync-line">{t(line.key, line.values)}</p>
      <div className="cv-srvprofile-actions">
        {buttons.apply && (
          <Button
            variant="primary"
            disabled={busy || !buttons.applyEnabled}
            onClick={() => void apply()}
            testId="local-sync-apply"
          >
            {t(buttons.apply)}
          </Button>
        )}
        {buttons.keepServer && (
          <Button
            disabled={busy}
            onClick={() => void keep()}
            testId="local-sync-keep"
          >
            {t("profile.local.keepServer")}
          </Button>
        )}
      </div>
      {buttons.unprotected && (
        <p className="cv-text-warning">{t("profile.local.unprotected")}</p>
      )}
      {plan.decision !== "up_to_date" && (
        <Muted>{t("profile.local.note")}</Muted>
      )}
      <ErrorText testId="local-sync-error">{error}</ErrorText>
      {notice && !error && (
        <p className="cv-text-success" data-testid="local-sync-notice">
          {notice}
        </p>
      )}
    </section>
  );
}
