import { type FormEvent, useRef, useState } from "react";
import { bareManagedName, normalizeOrigin } from "../../base/server/address";
import { serverText } from "../../base/i18n/server";
import { checkAddress, parseInviteText } from "../../base/server/invite";
import type { ConnectionView } from "../../base/connection/connection";
import { Button, ErrorText, Field } from "../kit/basics";
import { useI18n, useServices, useStreamer } from "../context";
import type { LinkPort, LinkView } from "./port";

type Mode = "connect" | "invite";

// A session the server ended for good is named by its code; the user reads
// the matching sign-in sentence.
const FATAL_KEYS: Record<string, string> = {
  authFailed: "server.signIn.tokenInvalid",
  sessionExpired: "server.signIn.tokenExpired",
  unsupportedVersion: "server.fatal.unsupportedVersion",
};

// Whether the user put the form away; it stays so across starts.
const FOLDED_KEY = "corvalen.connectForm.folded.v1";

/** Connect, register or join with an invite; while connected, who and where, with sign-out. */
export function ConnectForm({
  link,
  view,
  conn,
}: {
  link: LinkPort;
  view: LinkView;
  conn: ConnectionView;
}) {
  const { t } = useI18n();
  const streamer = useStreamer();
  const { storage } = useServices().env;
  const [folded, setFolded] = useState(() => storage.get(FOLDED_KEY) === "1");
  const fold = (on: boolean) => {
    setFolded(on);
    storage.set(FOLDED_KEY, on ? "1" : "0");
  };
  const [mode, setMode] = useState<Mode>("connect");
  const [address, setAddress] = useState(view.address);
  const [username, setUsername] = useState("");
  const [password, setPassword] = useState("");
  const [remember, setRemember] = useState(true);
  const [invite, setInvite] = useState("");
  const [inviteAddress, setInviteAddress] = useState("");
  const [addressError, setAddressError] = useState<string | null>(null);
  const [retrying, setRetrying] = useState(false);
  // The fields hold what was typed and a submit reads it from them. While
  // the page is still starting it renders again and again, and a change can
  // show in a field before the form's state has it; a field tied to that
  // state would then be put back to the starting address on the next render
  // and the sign-in go there. The state only enables the buttons and brings
  // a field back when the form is drawn anew.
  const addressField = useRef<HTMLInputElement>(null);
  const usernameField = useRef<HTMLInputElement>(null);
  const passwordField = useRef<HTMLInputElement>(null);

  const connection = view.connection;
  const busy = conn.state === "connecting" || conn.state === "reconnecting";
  const usable = username.trim() !== "" && password !== "" && !busy;
  const secret = streamer.on ? "password" : "text";
  const shownAddress = (a: string) => (streamer.on ? t("server.hidden") : a);

  if (conn.state === "online" && connection) {
    const account = connection.account;
    return (
      <section className="cv-connect" data-testid="connected">
        <p data-testid="connected-as">
          {t("server.connected", {
            username: account?.username ?? "",
            address: shownAddress(view.address),
          })}
        </p>
        <div className="cv-connect-actions">
          <Button onClick={() => link.disconnect()} testId="disconnect">
            {t("server.disconnect")}
          </Button>
          <Button
            variant="danger"
            onClick={() => void link.logout()}
            testId="sign-out"
          >
            {t("server.signOut")}
          </Button>
        </div>
      </section>
    );
  }

  const submit = (
    typed: string,
    register: boolean,
    inviteCode: string | null,
  ) => {
    const check = checkAddress(typed);
    if (!check.ok) {
      setAddressError(check.error);
      return;
    }
    setAddressError(null);
    link.submit({
      address: typed,
      username: usernameField.current?.value ?? username,
      password: passwordField.current?.value ?? password,
      remember,
      register,
      inviteCode,
    });
  };

  const typedAddress = () => addressField.current?.value ?? address;
  const editAddress = (value: string) => {
    setAddress(value);
    setAddressError(null);
  };

  const error = addressError
    ? serverText(t, addressError)
    : conn.lastError
      ? FATAL_KEYS[conn.lastError]
        ? t(FATAL_KEYS[conn.lastError]!)
        : serverText(t, conn.lastError)
      : view.zoneError && bareManagedName(view.address) === view.address
        ? t("server.zone.unreadable", { error: view.zoneError })
        : null;

  const credentials = (invited: boolean) => (
    <>
      <Field label={t("server.form.username")}>
        {({ controlId }) => (
          <input
            id={controlId}
            className="gu-input"
            autoComplete="username"
            placeholder={t(
              invited
                ? "server.invite.username.placeholder"
                : "server.form.username.placeholder",
            )}
            ref={usernameField}
            defaultValue={username}
            onChange={(e) => setUsername(e.target.value)}
            data-testid="connect-username"
          />
        )}
      </Field>
      <Field label={t("server.form.password")}>
        {({ controlId }) => (
          <input
            id={controlId}
            className="gu-input"
            type="password"
            autoComplete={invited ? "new-password" : "current-password"}
            placeholder={t(
              invited
                ? "server.invite.password.placeholder"
                : "server.form.password.placeholder",
            )}
            ref={passwordField}
            defaultValue={password}
            onChange={(e) => setPassword(e.target.value)}
            data-testid="connect-password"
          />
        )}
      </Field>
      <label className="cv-check">
        <input
          type="checkbox"
          checked={remember}
          onChange={(e) => setRemember(e.target.checked)}
          data-testid="connect-remember"
        />{" "}
        {t("server.form.remember")}
      </label>
    </>
  );

  const notices = (
    <>
      <ErrorText testId="connect-error">{error}</ErrorText>
      {connection?.revocationPending && (
        <div className="cv-banner-warning" data-testid="revocation-pending">
          <p>{t("server.revocation.pending")}</p>
          <Button
            disabled={retrying}
            onClick={() => {
              setRetrying(true);
              void connection
                .retryRevocation()
                .finally(() => setRetrying(false));
            }}
          >
            {retrying
              ? t("server.revocation.retrying")
              : t("server.revocation.retry")}
          </Button>
        </div>
      )}
    </>
  );

  if (mode === "invite") {
    const parsed = parseInviteText(invite);
    const target = parsed.origin ?? inviteAddress;
    const canJoin =
      usable && parsed.code !== null && normalizeOrigin(target) !== null;
    const onJoin = (e: FormEvent) => {
      e.preventDefault();
      if (canJoin) submit(target, true, parsed.code);
    };
    return (
      <form className="cv-connect" onSubmit={onJoin} data-testid="invite-form">
        <div className="cv-connect-head">
          <h2>{t("server.invite.title")}</h2>
          <button
            type="button"
            className="cv-link"
            onClick={() => setMode("connect")}
            data-testid="invite-back"
          >
            {t("server.invite.back")}
          </button>
        </div>
        <Field label={t("server.invite.field")}>
          {({ controlId }) =>
            streamer.on ? (
              <input
                id={controlId}
                type="password"
                className="gu-input"
                placeholder={t("server.invite.placeholder")}
                value={invite}
                onChange={(e) => setInvite(e.target.value)}
                data-testid="invite-text"
              />
            ) : (
              <textarea
                id={controlId}
                className="gu-input"
                rows={3}
                placeholder={t("server.invite.placeholder")}
                value={invite}
                onChange={(e) => setInvite(e.target.value)}
                data-testid="invite-text"
              />
            )
          }
        </Field>
        {parsed.origin && (
          <p className="cv-muted" data-testid="invite-server">
            {t("server.invite.server", {
              address: shownAddress(parsed.origin),
            })}
            {parsed.code ? t("server.invite.recognized") : ""}
          </p>
        )}
        {invite.trim() !== "" && parsed.error && (
          <p
            role="status"
            className="cv-text-warning"
            data-testid="invite-status"
          >
            {serverText(t, parsed.error)}
          </p>
        )}
        {parsed.needsOrigin && (
          <Field label={t("server.form.address")}>
            {({ controlId }) => (
              <input
                id={controlId}
                type={secret}
                className="gu-input"
                placeholder={t("server.invite.address.placeholder")}
                value={inviteAddress}
                onChange={(e) => {
                  setInviteAddress(e.target.value);
                  setAddressError(null);
                }}
                data-testid="invite-address"
              />
            )}
          </Field>
        )}
        {credentials(true)}
        <div className="cv-connect-actions">
          <Button
            type="submit"
            variant="primary"
            disabled={!canJoin}
            testId="invite-join"
          >
            {busy ? t("server.invite.joining") : t("server.invite.join")}
          </Button>
          {busy && (
            <Button
              title={t("server.form.cancel.title")}
              onClick={() => link.disconnect()}
              testId="connect-cancel"
            >
              {t("server.form.cancel")}
            </Button>
          )}
        </div>
        {notices}
      </form>
    );
  }

  // A sign-in under way or a problem to read keeps the form open.
  if (folded && !busy && !error && !view.unreadableAddress) {
    return (
      <section
        className="cv-connect cv-connect-folded"
        data-testid="connect-folded"
      >
        <div className="cv-connect-head">
          <h2>{t("server.form.title")}</h2>
          <Button
            expanded={false}
            onClick={() => fold(false)}
            testId="connect-unfold"
          >
            {t("server.form.unfold")}
          </Button>
        </div>
      </section>
    );
  }

  const onConnect = (e: FormEvent) => {
    e.preventDefault();
    if (usable) submit(typedAddress(), false, null);
  };
  return (
    <form
      className="cv-connect"
      onSubmit={onConnect}
      data-testid="connect-form"
    >
      <div className="cv-connect-head">
        <h2>{t("server.form.title")}</h2>
        <button
          type="button"
          className="cv-link"
          aria-expanded={true}
          onClick={() => fold(true)}
          data-testid="connect-fold"
        >
          {t("server.form.fold")}
        </button>
      </div>
      {view.unreadableAddress && (
        <p className="cv-text-warning" data-testid="address-unreadable">
          {t("server.address.unreadable")}
        </p>
      )}
      <Field label={t("server.form.address")}>
        {({ controlId }) => (
          <input
            id={controlId}
            type={secret}
            className="gu-input"
            placeholder={t("server.form.address.placeholder")}
            ref={addressField}
            defaultValue={address}
            onChange={(e) => editAddress(e.target.value)}
            data-testid="connect-address"
          />
        )}
      </Field>
      {credentials(false)}
      <div className="cv-connect-actions">
        <Button
          type="submit"
          variant="primary"
          disabled={!usable}
          testId="connect-submit"
        >
          {busy ? t("server.form.connecting") : t("server.form.connect")}
        </Button>
        <Button
          title={t("server.form.register.title")}
          disabled={!usable}
          onClick={() => submit(typedAddress(), true, null)}
          testId="connect-register"
        >
          {t("server.form.register")}
        </Button>
        <Button
          disabled={busy}
          onClick={() => setMode("invite")}
          testId="connect-invite"
        >
          {t("server.form.invite")}
        </Button>
        {busy && (
          <Button
            title={t("server.form.cancel.title")}
            onClick={() => link.disconnect()}
            testId="connect-cancel"
          >
            {t("server.form.cancel")}
          </Button>
        )}
      </div>
      {notices}
    </form>
  );
}
