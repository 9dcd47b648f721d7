import { useCallback, useEffect, useState } from "react";
import {
  type PasswordFields,
  type Session,
  canChangePassword,
  passwordHint,
  revokedCount,
  sessionsFrom,
} from "../../base/account/account";
import { errorText } from "../../base/server/errors";
import { useI18n, useStreamer } from "../context";
import { Button, ErrorText, Field, Muted } from "../kit/basics";

/** What the panel takes from the connection. */
export interface AccountPort {
  online: boolean;
  call(method: string, params: unknown): Promise<unknown>;
  stayLoggedIn: boolean;
  rememberDevice(): void;
  forgetDevice(): void;
  logout(): Promise<unknown>;
}

const NO_PASSWORDS: PasswordFields = { current: "", next: "", again: "" };

/** Sessions, staying signed in, and the password change. */
export function AccountPanel({ port }: { port: AccountPort }) {
  const { t, fmt } = useI18n();
  const streamer = useStreamer();
  const [sessions, setSessions] = useState<Session[] | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [confirmOthers, setConfirmOthers] = useState(false);
  const [passwords, setPasswords] = useState<PasswordFields>(NO_PASSWORDS);
  const { online } = port;

  const read = useCallback(async () => {
    try {
      setSessions(sessionsFrom(await port.call("auth.sessions.list", null)));
    } catch (e) {
      setSessions([]);
      setError(errorText(e));
    }
  }, [port]);

  useEffect(() => {
    if (online) void read();
  }, [online, read]);

  const run = async (work: () => Promise<string | null>) => {
    setBusy(true);
    setError(null);
    setNotice(null);
    try {
      setNotice(await work());
    } catch (e) {
      setError(errorText(e));
    }
    await read();
    setBusy(false);
  };

  if (!online) return <Muted>{t("common.offline")}</Muted>;

  const hint = passwordHint(passwords);
  const others = (sessions ?? []).filter((s) => !s.current).length;
  const setPassword = (patch: Partial<PasswordFields>) =>
    setPasswords({ ...passwords, ...patch });

  return (
    <div className="cv-account" data-testid="account-panel">
      <Muted>{t("account.subtitle")}</Muted>
      <ErrorText testId="account-error">{error}</ErrorText>
      {notice && (
        <p
          className="cv-text-success"
          role="status"
          data-testid="account-notice"
        >
          {notice}
        </p>
      )}

      <h4>{t("account.stay.title")}</h4>
      <p className="cv-muted">
        {t(port.stayLoggedIn ? "account.stay.on" : "account.stay.off")}
      </p>
      <label className="cv-account-toggle">
        <input
          type="checkbox"
          checked={port.stayLoggedIn}
          data-testid="account-stay"
          // Unticking removes the stored token at once; this session stays signed in.
          onChange={(e) =>
            e.target.checked ? port.rememberDevice() : port.forgetDevice()
          }
        />
        {t("account.stay.toggle")}
      </label>

      <h4>{t("account.sessions.title")}</h4>
      {sessions === null ? (
        <Muted>{t("common.loading")}</Muted>
      ) : sessions.length === 0 ? (
        <Muted>{t("account.sessions.empty")}</Muted>
      ) : (
        <ul className="cv-account-sessions">
          {sessions.map((s) => (
            <li
              key={s.id}
              className={
                s.current
                  ? "cv-account-session cv-account-current"
                  : "cv-account-session"
              }
              data-testid="account-session"
            >
              <div className="cv-account-row">
                <strong>
                  {streamer.mask(
                    s.deviceName || t("account.sessions.unknownDevice"),
                    "device",
                  )}
                </strong>
                {s.platform && <span className="cv-muted">{s.platform}</span>}
                {s.current && (
                  <span className="cv-chip">
                    {t("account.sessions.current")}
                  </span>
                )}
                {s.remembered && (
                  <span className="cv-chip">
                    {t("account.sessions.remembered")}
                  </span>
                )}
              </div>
              <div className="cv-account-row cv-muted">
                <span>
                  {s.lastSeenAt
                    ? t("account.sessions.lastSeen", {
                        when: fmt.relative(s.lastSeenAt),
                      })
                    : t("account.sessions.since", {
                        when: fmt.relative(s.createdAt),
                      })}
                </span>
                {s.expiresAt && (
                  <span>
                    {t("account.sessions.expires", {
                      when: fmt.relative(s.expiresAt),
                    })}
                  </span>
                )}
                {s.current ? (
                  <Button
                    variant="ghost"
                    disabled={busy}
                    onClick={() => void port.logout()}
                    testId="account-logout"
                  >
                    {t("account.sessions.logout")}
                  </Button>
                ) : (
                  <Button
                    disabled={busy}
                    onClick={() =>
                      void run(async () => {
                        await port.call("auth.sessions.revoke", { id: s.id });
                        return t("account.sessions.revoked");
                      })
                    }
                    testId="account-revoke"
                  >
                    {t("account.sessions.revoke")}
                  </Button>
                )}
              </div>
            </li>
          ))}
        </ul>
      )}
      {sessions !== null && sessions.length > 1 && (
        <div className="cv-account-row">
          {confirmOthers ? (
            <>
              <Button
                variant="danger"
                disabled={busy}
                testId="account-revoke-others-confirm"
                onClick={() =>
                  void run(async () => {
                    setConfirmOthers(false);
                    const n = revokedCount(
                      await port.call("auth.sessions.revokeOthers", null),
                    );
                    return t("account.sessions.revokedOthers", { n });
                  })
                }
              >
                {t("account.sessions.revokeOthersConfirm")}
              </Button>
              <Button variant="ghost" onClick={() => setConfirmOthers(false)}>
                {t("common.cancel")}
              </Button>
            </>
          ) : (
            <Button
              disabled={busy || others === 0}
              onClick={() => setConfirmOthers(true)}
              testId="account-revoke-others"
            >
              {t("account.sessions.revokeOthers")}
            </Button>
          )}
        </div>
      )}

      <h4>{t("account.password.title")}</h4>
      <Muted>{t("account.password.subtitle")}</Muted>
      <form
        className="cv-account-password"
        onSubmit={(e) => {
          e.preventDefault();
          if (!canChangePassword(passwords) || busy) return;
          const { current, next } = passwords;
          void run(async () => {
            const n = revokedCount(
              await port.call("auth.password.change", {
                currentPassword: current,
                newPassword: next,
              }),
            );
            setPasswords(NO_PASSWORDS);
            return t("account.password.changed", { n });
          });
        }}
      >
        <Field label={t("account.password.current")}>
          {({ controlId }) => (
            <input
              id={controlId}
              className="gu-input"
              type="password"
              autoComplete="current-password"
              value={passwords.current}
              onChange={(e) => setPassword({ current: e.target.value })}
              data-testid="account-password-current"
            />
          )}
        </Field>
        <Field label={t("account.password.new")}>
          {({ controlId }) => (
            <input
              id={controlId}
              className="gu-input"
              type="password"
              autoComplete="new-password"
              value={passwords.next}
              onChange={(e) => setPassword({ next: e.target.value })}
              data-testid="account-password-new"
            />
          )}
        </Field>
        <Field label={t("account.password.again")}>
          {({ controlId }) => (
            <input
              id={controlId}
              className="gu-input"
              type="password"
              autoComplete="new-password"
              value={passwords.again}
              onChange={(e) => setPassword({ again: e.target.value })}
              data-testid="account-password-again"
            />
          )}
        </Field>
        {hint && (
          <p className="cv-text-warning" data-testid="account-password-hint">
            {t(hint.key, hint.values)}
          </p>
        )}
        <Button
          type="submit"
          variant="primary"
          disabled={busy || !canChangePassword(passwords)}
          testId="account-password-change"
        >
          {t("account.password.change")}
        </Button>
      </form>
    </div>
  );
}
