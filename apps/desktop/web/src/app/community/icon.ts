/**
 * The community's picture for its rail entry: the centred square of the
 * server's image, drawn at 64 × 64 and kept as a PNG data URL. Only images
 * carried in the record itself are read; an address the server names is
 * never fetched. Anything unreadable, or too long once drawn, gives "".
 */
const SIZE = 64;
const MAX_LENGTH = 32768;

export async function shrinkIcon(image: string): Promise<string> {
  if (!image || !image.startsWith("data:image/")) return "";
  try {
    const picture = new Image();
    picture.src = image;
    await picture.decode();
    const side = Math.min(picture.naturalWidth, picture.naturalHeight);
    if (side <= 0) return "";
    const canvas = document.createElement("canvas");
    canvas.width = SIZE;
    canvas.height = SIZE;
    const g = canvas.getContext("2d");
    if (!g) return "";
    g.drawImage(
      picture,
      (picture.naturalWidth - side) / 2,
      (picture.naturalHeight - side) / 2,
      side,
      side,
      0,
      0,
      SIZE,
      SIZE,
    );
    const url = canvas.toDataURL("image/png");
    return url.startsWith("data:image/png") && url.length <= MAX_LENGTH
      ? url
      : "";
  } catch {
    return "";
  }
}
