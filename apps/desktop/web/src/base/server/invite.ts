/** Pasted invites and typed server addresses as the connect form reads them. */
import {
  HTTPS_ONLY,
  INVALID_ADDRESS,
  bareManagedName,
  isLoopbackHost,
  normalizeOrigin,
} from "./address";

export interface InviteText {
  origin: string | null;
  code: string | null;
  needsOrigin: boolean;
  error: string | null;
}

export const INVITE_EMPTY =
  "Paste your invite (or its link or code) to continue.";
export const INVITE_NO_CODE =
  "That looks like a server address but has no invite code. Paste the full invite you were given.";
export const INVITE_NOT_FOUND =
  "Couldn't find an invite in that. Paste the invite card, link, or code your host gave you.";

function cleanCode(raw: string): string | null {
  let code = raw.trim();
  try {
    code = decodeURIComponent(code);
  } catch {
    /* kept as typed */
  }
  code = code.replace(/[.,;)\]]+$/, "");
  return code === "" ? null : code;
}

function result(origin: string | null, code: string | null): InviteText {
  return {
    origin,
    code,
    needsOrigin: code !== null && origin === null,
    error: null,
  };
}

const failure = (error: string, origin: string | null = null): InviteText => ({
  origin,
  code: null,
  needsOrigin: false,
  error,
});

const LINK = /^([^\s#]+)#invite=([^\s&#]*)/;
const CODE_LINE = /(?:invite)?\s*code\s*[:=]\s*(\S+)/i;
const ADDRESS_LINE = /(?:server\s+)?address\s*[:=]\s*(\S+)/i;

export function parseInviteText(text: string): InviteText {
  const t = text.trim();
  if (t === "") return failure(INVITE_EMPTY);

  const link = LINK.exec(t);
  if (link) {
    const code = cleanCode(link[2]);
    if (code) return result(normalizeOrigin(link[1]), code);
  }

  const codeLine = CODE_LINE.exec(t);
  if (codeLine) {
    const code = cleanCode(codeLine[1]);
    if (code) {
      const address = ADDRESS_LINE.exec(t);
      return result(address ? normalizeOrigin(address[1]) : null, code);
    }
  }

  if (/^[A-Za-z0-9_-]+$/.test(t)) return result(null, t);
  const origin = normalizeOrigin(t);
  if (origin) return failure(INVITE_NO_CODE, origin);
  return failure(INVITE_NOT_FOUND);
}

export type AddressCheck =
  { ok: true; address: string } | { ok: false; error: string };

/** The connect form's check: a bare name as typed, else the origin, else why not. */
export function checkAddress(text: string): AddressCheck {
  const bare = bareManagedName(text);
  if (bare) return { ok: true, address: bare };
  const origin = normalizeOrigin(text);
  if (origin) return { ok: true, address: origin };
  const t = text.trim();
  if (/^http:\/\//i.test(t)) {
    let host: string;
    try {
      host = new URL(t).hostname;
    } catch {
      host = "";
    }
    if (host && !isLoopbackHost(host)) return { ok: false, error: HTTPS_ONLY };
  }
  return { ok: false, error: INVALID_ADDRESS };
}
