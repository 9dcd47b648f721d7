import rules from "../../../../../../tests/fixtures/attachment-rules.json";
import type { Attachment } from "./records";

/**
 * The file rules of the host's attachment and profile-picture commands, as
 * the fake host applies them to files a test puts on its pretend disk. A file
 * is a data URL; like the program, the fake judges it by its bytes, not by the
 * type the URL declares.
 */

export const NO_FILE = "No such file or directory (os error 2)";

const chars = (s: string) => Array.from(s).length;

// The attachment rules as data, shared with the program's own tests: the fake
// applies the table, it does not restate it.
const EXTENSIONS: Record<string, string> = rules.extensions;
const ALLOWED = new Set(Object.values(EXTENSIONS));
const SIGNATURES: Record<string, string[]> = rules.signatures;
const TEXT_TYPES = new Set(rules.textTypes);

export function mimeFromName(name: string): string {
  const dot = name.lastIndexOf(".");
  const ext = (dot < 0 ? name : name.slice(dot + 1)).toLowerCase();
  return EXTENSIONS[ext] ?? rules.fallbackType;
}

export function attachmentProblems(a: {
  name: string;
  mime: string;
  size: number;
}): string[] {
  const out: string[] = [];
  if (a.name.trim() === "") out.push("name: required");
  if (a.size === 0) out.push("size: file is empty");
  else if (a.size > rules.sizeLimit) out.push("size: exceeds 25 MiB limit");
  if (!ALLOWED.has(a.mime))
    out.push(`type: ${a.mime} is not an allowed attachment type`);
  return out;
}

const startsWith = (head: Uint8Array, pattern: string): boolean => {
  if (head.length * 2 < pattern.length) return false;
  for (let i = 0; i < pattern.length; i += 2) {
    const hex = pattern.slice(i, i + 2);
    if (hex !== "??" && head[i / 2] !== parseInt(hex, 16)) return false;
  }
  return true;
};

/** Whether a file's first bytes carry the signature of this type. */
export function contentMatchesMime(head: Uint8Array, mime: string): boolean {
  if (TEXT_TYPES.has(mime))
    return (
      !head.includes(0) &&
      !rules.textRefusedStarts.some((p) => startsWith(head, p))
    );
  return (SIGNATURES[mime] ?? []).some((p) => startsWith(head, p));
}

/** The image type a file's first bytes say, if any. */
export function sniffImage(head: Uint8Array): string | null {
  for (const mime of Object.keys(IMAGE_EXT))
    if (contentMatchesMime(head, mime)) return mime;
  return null;
}

export const isSafeAttachmentPath = (path: string): boolean =>
  /^attachments\/[A-Za-z0-9._-]+$/.test(path) &&
  !path.slice("attachments/".length).includes("..");

/** The send check of one attachment record: its values, then its id, then its path. */
export function attachmentRecordProblems(a: Attachment): string[] {
  const out = attachmentProblems(a);
  if (a.id.trim() === "") out.push("id: required");
  if (!isSafeAttachmentPath(a.path))
    out.push("path: must be a workspace-relative attachments/<file> path");
  return out;
}

export function sanitizeAttachmentName(name: string): string {
  let out = "";
  for (const c of name) {
    let kept = /^[A-Za-z0-9._-]$/.test(c) ? c : "_";
    if (kept === "." && out.endsWith(".")) kept = "_";
    out += kept;
  }
  return out;
}

export const baseName = (path: string): string =>
  path.split(/[\\/]/).filter(Boolean).at(-1) ?? "file";

/** The bytes of a file held as a data URL. */
export function fileBytes(dataUrl: string): Uint8Array {
  const m = /^data:([^;,]*)(;base64)?,(.*)$/s.exec(dataUrl);
  if (!m) return new TextEncoder().encode(dataUrl);
  if (!m[2]) return new TextEncoder().encode(decodeURIComponent(m[3]!));
  const raw = atob(m[3]!);
  return Uint8Array.from(raw, (c) => c.charCodeAt(0));
}

/** The image type (by content) and byte count of a file held as a data URL. */
export function fileFacts(dataUrl: string): { mime: string; size: number } {
  const bytes = fileBytes(dataUrl);
  return { mime: sniffImage(bytes) ?? "", size: bytes.length };
}

const IMAGE_EXT: Record<string, string> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
};

export const IMAGE_LIMIT = { avatar: 98_304, banner: 393_216 } as const;

/** A profile picture's check: an image of a stored type within the slot's encoded size. */
export function pictureProblem(
  slot: "avatar" | "banner",
  dataUrl: string,
): string | null {
  const { mime, size } = fileFacts(dataUrl);
  if (size === 0) return "the selected file is empty";
  if (!IMAGE_EXT[mime])
    return "unsupported image type (PNG, JPEG, GIF and WebP are stored)";
  if (chars(dataUrl) > IMAGE_LIMIT[slot])
    return `${slot} image is too large: ${chars(dataUrl)} bytes encoded, limit ${IMAGE_LIMIT[slot]}`;
  return null;
}

/** A media key in the host's shape: 64 hex digits of the content's digest and the type's extension. */
export function mediaKey(dataUrl: string): string {
  let h = 0;
  for (let i = 0; i < dataUrl.length; i++)
    h = (Math.imul(h, 31) + dataUrl.charCodeAt(i)) >>> 0;
  const hex = h.toString(16).padStart(8, "0").repeat(8);
  return `${hex}.${IMAGE_EXT[fileFacts(dataUrl).mime] ?? "png"}`;
}

export const isMediaKey = (key: string): boolean =>
  /^[0-9a-f]{64}\.(png|jpg|gif|webp)$/.test(key);
