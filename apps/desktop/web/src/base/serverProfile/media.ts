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

/** "PNG, JPEG, GIF or WEBP": the subtypes in capitals, each once. */
export function typesLabel(types: readonly string[]): string {
  const names = [
    ...new Set(
      types.map((t) => {
        const sub = t.split("/")[1] ?? t;
        return NAMES[sub] ?? sub.toUpperCase();
      }),
    ),
  ];
  if (names.length <= 1) return names.join("");
  return `${names.slice(0, -1).join(", ")} or ${names[names.length - 1]}`;
}

/** "<n> KB" below 1 MiB, "<n.n> MB" above. */
export function sizeText(bytes: number): string {
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

export const slotHint = (slot: MediaSlot): string =>
  `${typesLabel(slot.types)}, up to ${sizeText(slot.limit)}.`;

/** The refusal of a chosen file before it is read; null when it may be read. */
export function checkFile(
  slot: MediaSlot,
  file: { type: string; size: number },
): string | null {
  const types = typesLabel(slot.types);
  if (!slot.types.includes(file.type.toLowerCase()))
    return `That file is ${file.type || "of an unknown kind"}. Use ${types}.`;
  if (file.size > fileLimit(slot))
    return `That file is ${sizeText(file.size)} — the limit is ${sizeText(fileLimit(slot))}. Try a smaller or more compressed one.`;
  return null;
}

/** The refusal of a file's data URL; null when the slot may take it. */
export function checkDataUrl(slot: MediaSlot, url: string): string | null {
  const head = url.slice(0, 64).toLowerCase();
  if (!slot.types.some((t) => head.startsWith(`data:${t};base64,`)))
    return `That file is not ${typesLabel(slot.types)}.`;
  if (url.length > slot.limit)
    return `That file is too large once encoded — keep it under ${sizeText(slot.limit)}.`;
  return null;
}

/** A server-sent picture or sound, or nothing: only data URLs of an allowed type are used. */
export function safeMedia(slot: MediaSlot, url: string): string | null {
  return url && checkDataUrl(slot, url) === null ? url : null;
}
