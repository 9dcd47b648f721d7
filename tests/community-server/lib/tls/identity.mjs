// The server's Ed25519 identity and its proof: a signature over a transcript
// that binds a label, the asked name, the client's nonce and the TLS exporter
// value of the very connection the answer travels on.
import {
  createHash,
  createPrivateKey,
  createPublicKey,
  generateKeyPairSync,
  sign,
} from "node:crypto";

export const TRANSCRIPT_LABEL = "corvalen-server-identity-v1";
export const EXPORTER_LABEL = "EXPORTER-corvalen-server-identity";

// The published RFC 8032 test-1 key: a key whose proofs anyone can check
// against fixed bytes. Never a secret.
export const RFC8032_TEST1_SEED =
  "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
const PKCS8_ED25519_PREFIX = Buffer.from(
  "302e020100300506032b657004220420",
  "hex",
);

// `key` is "rfc8032-test1" or absent (a fresh key for this server's lifetime).
export function createIdentity(key) {
  let privateKey;
  if (key === "rfc8032-test1") {
    const der = Buffer.concat([
      PKCS8_ED25519_PREFIX,
      Buffer.from(RFC8032_TEST1_SEED, "hex"),
    ]);
    privateKey = createPrivateKey({ key: der, format: "der", type: "pkcs8" });
  } else if (key === undefined) {
    privateKey = generateKeyPairSync("ed25519").privateKey;
  } else {
    throw new Error(`unknown identity key ${key}`);
  }
  const raw = Buffer.from(
    createPublicKey(privateKey).export({ format: "jwk" }).x,
    "base64url",
  );
  return {
    privateKey,
    publicKeyRaw: raw,
    publicKey: raw.toString("base64"),
    keyId: keyIdOf(raw),
  };
}

// Unpadded URL-safe Base64 of the key's SHA-256 digest.
export function keyIdOf(rawPublicKey) {
  return createHash("sha256").update(rawPublicKey).digest("base64url");
}

function lengthPrefixed(bytes) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(bytes.length);
  return [length, bytes];
}

export function identityTranscript(name, nonce, exporter) {
  return Buffer.concat([
    ...lengthPrefixed(Buffer.from(TRANSCRIPT_LABEL, "ascii")),
    ...lengthPrefixed(Buffer.from(name, "utf8")),
    ...lengthPrefixed(nonce),
    ...lengthPrefixed(exporter),
  ]);
}

// The identity answer's payload for one challenge {name, nonce} on a
// connection with the given exporter value.
export function proofFor(identity, challenge, exporter) {
  const transcript = identityTranscript(
    String(challenge.name ?? ""),
    Buffer.from(String(challenge.nonce ?? ""), "base64"),
    exporter,
  );
  return {
    keyId: identity.keyId,
    publicKey: identity.publicKey,
    signature: sign(null, transcript, identity.privateKey).toString("base64"),
  };
}
