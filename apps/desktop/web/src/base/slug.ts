/**
 * A name as an id part: lower-case letters and digits with single hyphens
 * between the words, or "item" for a name with neither, so an id is never
 * left ending in its prefix's hyphen.
 */
export function slug(name: string): string {
  const s = name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return s || "item";
}
