/**
 * The catalogue's label for a value the server sends (a state, a status),
 * or the value itself when the catalogue has none: a newer server's value
 * reads as sent rather than as the key it was looked up under.
 */
export function labelOf(
  t: (key: string) => string,
  prefix: string,
  value: string,
): string {
  const key = `${prefix}${value}`;
  const text = t(key);
  return text === key ? value : text;
}
