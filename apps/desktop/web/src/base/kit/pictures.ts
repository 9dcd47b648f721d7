/**
 * The local profile's pictures: how large a file each slot takes, and the
 * host's refusal of a chosen file as a sentence for the user.
 *
 * The host measures a picture as the data URL it keeps, which is base64 of
 * the file behind a short "data:image/…;base64," prefix; the user knows the
 * file's size, so limits and sizes are said in KB of the file.
 */
export type PictureSlot = "avatar" | "banner";

/** The host's limit of each slot, in bytes of the encoded data URL. */
export const ENCODED_LIMIT: Record<PictureSlot, number> = {
  avatar: 96 * 1024,
  banner: 384 * 1024,
};

/** The longest prefix among the accepted types ("data:image/jpeg;base64,"). */
const PREFIX = 23;

const fileBytes = (encoded: number) => (Math.max(0, encoded - PREFIX) * 3) / 4;

/** The largest file the slot takes, in whole KB (rounded down, so it fits). */
export const fileLimitKb = (slot: PictureSlot): number =>
  Math.floor(fileBytes(ENCODED_LIMIT[slot]) / 1024);

export interface PictureRefusal {
  key: string;
  values?: Record<string, unknown>;
}

/** The catalogue sentence for a refused picture; null leaves the host's text. */
export function pictureRefusal(
  text: string,
  slot: PictureSlot,
): PictureRefusal | null {
  const large = /image is too large: (\d+) bytes encoded/.exec(text);
  if (large)
    return {
      key: `identity.picture.tooLarge.${slot}`,
      values: {
        size: Math.ceil(fileBytes(Number(large[1])) / 1024),
        limit: fileLimitKb(slot),
      },
    };
  if (text.startsWith("unsupported image type"))
    return { key: "identity.picture.unsupported" };
  if (text === "the selected file is empty")
    return { key: "identity.picture.empty" };
  return null;
}
