import type { Catalogue } from "./translator";

/** The settings' account and security panel. */
export const accountEn: Catalogue = {
  "account.title": "Account & security",
  "account.subtitle":
    "Where you are signed in, and how. Only an opaque, revocable session token is ever kept on this device — never your password.",
  "account.stay.title": "Stay signed in on this device",
  "account.stay.on":
    "This device keeps a session token and signs in by itself.",
  "account.stay.off": "You sign in again every time the program starts.",
  "account.stay.toggle": "Stay signed in",
  "account.sessions.title": "Sessions",
  "account.sessions.empty": "No sessions to show.",
  "account.sessions.unknownDevice": "Unknown device",
  "account.sessions.current": "This device",
  "account.sessions.remembered": "Stays signed in",
  "account.sessions.lastSeen": "Last seen {when}",
  "account.sessions.since": "Since {when}",
  "account.sessions.expires": "Expires {when}",
  "account.sessions.revoke": "Log out",
  "account.sessions.revoked": "That session was logged out.",
  "account.sessions.logout": "Log out here",
  "account.sessions.revokeOthers": "Log out all other sessions",
  "account.sessions.revokeOthersConfirm": "Yes, log them out",
  "account.password.title": "Password",
  "account.password.subtitle":
    "Changing it logs out every other session of this account.",
  "account.password.current": "Current password",
  "account.password.new": "New password",
  "account.password.again": "New password again",
  "account.password.change": "Change password",
  "account.password.tooShort": "Use at least {n} characters.",
  "account.password.mismatch": "The two new passwords differ.",
  "account.password.unchanged":
    "The new password is the same as the current one.",
  "account.password.changed":
    "{n, plural, =0 {Password changed.} one {Password changed; 1 other session logged out.} other {Password changed; # other sessions logged out.}}",
};
