import type { Attachment } from "./records";

/**
 * The file rules of the host's attachment and profile-picture commands, as
 * the fake host applies them to files a test puts on its pretend disk. A file
 * is a data URL: its type stands for the file's first bytes.
 */

export const NO_FILE = "No such file or directory (os error 2)";

const chars = (s: string) => Array.from(s).length;

const EXTENSION_MIME: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
  pdf: "application/pdf",
  txt: "text/plain",
  log: "text/plain",
  md: "text/markdown",
  markdown: "text/markdown",
  zip: "application/zip",
};

export function mimeFromName(name: string): string {
  const dot = name.lastIndexOf(".");
  const ext = (dot < 0 ? name : name.slice(dot + 1)).toLowerCase();
  return EXTENSION_MIME[ext] ?? "application/octet-stream";
}

const ALLOWED = new Set(Object.values(EXTENSION_MIME));
const MAX_ATTACHMENT = 26_214_400;

export function attachmentProblems(a: {
  name: string;
  mime: string;
  size: number;
}): string[] {
  const out: string[] = [];
  if (a.name.trim() === "") out.push("name: required");
  if (a.size === 0) out.push("size: file is empty");
  else if (a.size > MAX_ATTACHMENT) out.push("size: exceeds 25 MiB limit");
  if (!ALLOWED.has(a.mime))
    out.push(`type: ${a.mime} is not an allowed attachment type`);
  return out;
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

export const sanitizeAttachmentName = (name: string): string =>
  Array.from(name)
    .map((c) => (/[\p{L}\p{N}._-]/u.test(c) ? c : "_"))
    .join("");

export const baseName = (path: string): string =>
  path.split(/[\\/]/).filter(Boolean).at(-1) ?? "file";

/** The content type and byte count of a file held as a data URL. */
export function fileFacts(dataUrl: string): { mime: string; size: number } {
  const m = /^data:([^;,]*)(;base64)?,(.*)$/s.exec(dataUrl);
  if (!m) return { mime: "", size: dataUrl.length };
  const payload = m[3]!;
  const size = m[2]
    ? Math.floor((payload.replace(/=+$/, "").length * 3) / 4)
    : new TextEncoder().encode(decodeURIComponent(payload)).length;
  return { mime: m[1]!, size };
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
