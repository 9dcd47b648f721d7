import type { Catalogue } from "./translator";
import {
  HTTPS_ONLY,
  INVALID_ADDRESS,
  UNREADABLE_ORIGIN,
} from "../server/address";
import {
  AUTH_FALLBACK,
  JOIN_FALLBACK,
  REVOCATION_PENDING,
  SIGN_IN_FALLBACK,
  SIGN_IN_TEXTS,
} from "../server/auth";
import {
  INVITE_EMPTY,
  INVITE_NOT_FOUND,
  INVITE_NO_CODE,
} from "../server/invite";

const signIn = Object.fromEntries(
  Object.entries(SIGN_IN_TEXTS).map(([code, text]) => [
    `server.signIn.${code}`,
    text,
  ]),
);

/** English texts of the server link: the connect form, the trust prompt, the badge and presence. */
export const serverEn: Catalogue = {
  ...signIn,
  "server.signIn.fallback": AUTH_FALLBACK,
  "server.signIn.connectFallback": SIGN_IN_FALLBACK,
  "server.signIn.joinFallback": JOIN_FALLBACK,
  "server.address.httpsOnly": HTTPS_ONLY,
  "server.address.invalid": INVALID_ADDRESS,
  "server.address.unreadable": UNREADABLE_ORIGIN,
  "server.fatal.unsupportedVersion":
    "This server speaks another version of the connection protocol than this program. Update Corvalen to connect to it.",
  "server.zone.unreadable":
    "The managed zone could not be read, so a server name cannot be checked: {error}",
  "server.revocation.pending": REVOCATION_PENDING,
  "server.revocation.retry": "Retry",
  "server.revocation.retrying": "Retrying…",

  "server.form.title": "Connect to a community server",
  "server.form.address": "Server address",
  "server.form.address.placeholder": "http://127.0.0.1:8787",
  "server.form.username": "Username",
  "server.form.username.placeholder": "username",
  "server.form.password": "Password",
  "server.form.password.placeholder": "password",
  "server.form.remember": "remember",
  "server.form.connect": "Connect",
  "server.form.connecting": "Connecting…",
  "server.form.register": "Register",
  "server.form.register.title": "Create an account on an open server",
  "server.form.invite": "Join with invite",
  "server.form.cancel": "Cancel",
  "server.form.cancel.title": "Stop trying to reach this server",
  "server.form.fold": "Hide",
  "server.form.unfold": "Sign in…",
  "server.invite.title": "Join with invite",
  "server.invite.back": "← Back to Connect",
  "server.invite.field": "Invite",
  "server.invite.placeholder": "Paste your invite, link, or code",
  "server.invite.server": "Server: {address}",
  "server.invite.recognized": " · invite recognized",
  "server.invite.address.placeholder": "https://host:8787",
  "server.invite.username.placeholder": "choose a username",
  "server.invite.password.placeholder": "choose a password",
  "server.invite.join": "Join server",
  "server.invite.joining": "Joining…",
  "server.invite.empty": INVITE_EMPTY,
  "server.invite.noCode": INVITE_NO_CODE,
  "server.invite.notFound": INVITE_NOT_FOUND,
  "server.connected": "Connected as {username} @ {address}",
  "server.disconnect": "Disconnect",
  "server.signOut": "Sign out",
  "server.hidden": "server hidden",

  "server.badge.offline": "Offline",
  "server.badge.connecting": "Connecting…",
  "server.badge.online": "Connected",
  "server.badge.reconnecting": "Reconnecting…",
  "server.badge.error": "Connection error",
  "server.badge.label": "Server: {label}",

  "server.presence.label": "Set your presence",
  "server.presence.online": "Online",
  "server.presence.idle": "Idle",
  "server.presence.away": "Away",
  "server.presence.count": "{count} online",
  "server.presence.count.title": "Users online",

  "server.trust.stopped": "Corvalen stopped before signing in to {name}.",
  "server.trust.why":
    "{why} Nothing of yours was sent. A managed name is accepted only when something vouches for it, so the server’s own word is not enough on its own.",
  "server.trust.invite": "Invite from whoever runs {name}",
  "server.trust.invite.placeholder": "corvalen-invite:v1:…",
  "server.trust.check": "Check this invite",
  "server.trust.checking": "Checking…",
  "server.trust.reviewed":
    "The invite is intact and is for {name}. That does not make it the right one — anyone can send an invite carrying their own key. Ask whoever runs the server for its fingerprint, over a channel you chose, and type what they tell you.",
  "server.trust.fingerprint": "Fingerprint they gave you",
  "server.trust.fingerprint.placeholder": "A1B2 C3D4 E5F6 0718",
  "server.trust.confirm": "It matches — trust this server",
  "server.trust.cancel": "Cancel",
  "server.trust.close": "Close",
  "server.trust.firstContact": "Corvalen has not connected to {name} before.",
  "server.trust.identity":
    "Its identity is {keyId}, and the registration service vouches for it. Check it against an invite from whoever runs the server before you continue.",
  "server.queued": "{count} queued",
  "server.queued.title": "Messages waiting to send",
};
