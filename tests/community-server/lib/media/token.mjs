// Room tokens in the shape LiveKit clients carry: an HS256 JWT whose claims
// name the identity (`sub`), the display name and the one room it may join.
import { createHmac, timingSafeEqual } from "node:crypto";

const b64url = (value) => Buffer.from(value).toString("base64url");

export function signRoomToken(
  secret,
  { identity, name, room, ttlSeconds = 3600 },
) {
  const now = Math.floor(Date.now() / 1000);
  const header = b64url(JSON.stringify({ alg: "HS256", typ: "JWT" }));
  const claims = b64url(
    JSON.stringify({
      iss: "corvalen-loopback",
      sub: identity,
      name: name ?? identity,
      nbf: now - 5,
      exp: now + ttlSeconds,
      video: { room, roomJoin: true, canPublish: true, canSubscribe: true },
    }),
  );
  const signature = createHmac("sha256", secret)
    .update(`${header}.${claims}`)
    .digest("base64url");
  return `${header}.${claims}.${signature}`;
}

// The claims of a token this server signed and that is still valid, or an
// error sentence saying why not.
export function verifyRoomToken(secret, token) {
  const parts = typeof token === "string" ? token.split(".") : [];
  if (parts.length !== 3) return { error: "token is not a JWT" };
  const expected = createHmac("sha256", secret)
    .update(`${parts[0]}.${parts[1]}`)
    .digest();
  const given = Buffer.from(parts[2], "base64url");
  if (given.length !== expected.length || !timingSafeEqual(given, expected))
    return { error: "token signature does not match" };
  let claims;
  try {
    claims = JSON.parse(Buffer.from(parts[1], "base64url").toString("utf8"));
  } catch {
    return { error: "token claims are not JSON" };
  }
  const now = Math.floor(Date.now() / 1000);
  if (typeof claims.exp === "number" && claims.exp < now)
    return { error: "token has expired" };
  if (!claims.sub || !claims.video?.room || !claims.video.roomJoin)
    return { error: "token grants no room" };
  return { claims };
}
