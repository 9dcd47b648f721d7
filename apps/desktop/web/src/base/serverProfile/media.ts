/**
 * The profile's picture and sound slots: which types each takes, how large a
 * file may be, and the sentences that refuse one. Pictures and sounds are
 * only ever kept and shown as data URLs of an allowed type.
 */
export type SlotName = "avatar" | "banner" | "voice";

export interface MediaSlot {
  types: readonly string[];
  /** The longest data URL the server keeps, in characters. */
  limit: number;
}

const IMAGES = [
  "image/png",
  "image/jpeg",
  "image/jpg",
  "image/gif",
  "image/webp",
];

export const MEDIA_SLOTS: Readonly<Record<SlotName, MediaSlot>> = {
  avatar: { types: IMAGES, limit: 96 * 1024 },
  banner: { types: IMAGES, limit: 384 * 1024 },
  voice: {
    types: [
      "audio/webm",
      "audio/ogg",
      "audio/mpeg",
      "audio/mp4",
      "audio/wav",
      "audio/x-wav",
    ],
    limit: 512 * 1024,
  },
};

/** Base64 makes four characters of three bytes: the largest file that still fits. */
export const fileLimit = (slot: MediaSlot): number => (slot.limit * 3) / 4;

const NAMES: Record<string, string> = { mpeg: "MP3", "x-wav": "WAV" };

/** The catalogue lookup the sentences are made with. */
export type Say = (
  key: string,
  values?: Record<string, string | number>,
) => string;

/** "PNG, JPEG, GIF or WEBP": the subtypes in capitals, each once, the last joined with the catalogue's "or". */
export function typesLabel(types: readonly string[], say: Say): string {
  const names = [
    ...new Set(
      types.map((t) => {
        const sub = t.split("/")[1] ?? t;
        return NAMES[sub] ?? sub.toUpperCase();
      }),
    ),
  ];
  if (names.length <= 1) return names.join("");
  return say("profile.media.either", {
    list: names.slice(0, -1).join(", "),
    last: names[names.length - 1]!,
  });
}

/** "<n> KB" below 1 MiB, "<n.n> MB" above. */
export function sizeText(bytes: number): string {
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

export const slotHint = (slot: MediaSlot, say: Say): string =>
  say("profile.media.hint", {
    types: typesLabel(slot.types, say),
    limit: sizeText(slot.limit),
  });

/** The refusal of a chosen file before it is read; null when it may be read. */
export function checkFile(
  slot: MediaSlot,
  file: { type: string; size: number },
  say: Say,
): string | null {
  const types = typesLabel(slot.types, say);
  if (!slot.types.includes(file.type.toLowerCase()))
    return file.type
      ? say("profile.media.wrongType", { type: file.type, types })
      : say("profile.media.unknownType", { types });
  if (file.size > fileLimit(slot))
    return say("profile.media.tooLarge", {
      size: sizeText(file.size),
      limit: sizeText(fileLimit(slot)),
    });
  return null;
}

/** What keeps a data URL out of the slot: not an allowed type, or too long; null when it fits. */
function dataUrlProblem(slot: MediaSlot, url: string): "type" | "size" | null {
  const head = url.slice(0, 64).toLowerCase();
  if (!slot.types.some((t) => head.startsWith(`data:${t};base64,`)))
    return "type";
  return url.length > slot.limit ? "size" : null;
}

/** The refusal of a file's data URL; null when the slot may take it. */
export function checkDataUrl(
  slot: MediaSlot,
  url: string,
  say: Say,
): string | null {
  const problem = dataUrlProblem(slot, url);
  if (problem === "type")
    return say("profile.media.notType", {
      types: typesLabel(slot.types, say),
    });
  if (problem === "size")
    return say("profile.media.tooLargeEncoded", {
      limit: sizeText(slot.limit),
    });
  return null;
}

/** A server-sent picture or sound, or nothing: only data URLs of an allowed type are used. */
export function safeMedia(slot: MediaSlot, url: string): string | null {
  return url && dataUrlProblem(slot, url) === null ? url : null;
}
