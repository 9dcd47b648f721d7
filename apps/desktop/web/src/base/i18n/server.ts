import { serverEn } from "./server.en";

type T = (key: string, values?: Record<string, string | number>) => string;

// The link's logic speaks English; its fixed sentences are looked up here so
// that the reader sees them in the chosen language.
const KEY_OF = new Map(
  Object.entries(serverEn)
    .filter(([, text]) => !text.includes("{"))
    .map(([key, text]) => [text, key]),
);

/** One of the link's own sentences translated; any other text (the server's words) as it is. */
export function serverText(t: T, text: string): string {
  const key = KEY_OF.get(text);
  return key ? t(key) : text;
}
