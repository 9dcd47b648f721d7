/** Small rules every screen shares. */

const codePointCount = (s: string) => Array.from(s).length;

export function channelNameProblems(name: string): string[] {
  const out: string[] = [];
  if (name.trim() === "") out.push("name: required");
  if (codePointCount(name) > 50) out.push("name: must be ≤ 50 characters");
  return out;
}

export function messageBodyProblems(body: string): string[] {
  const out: string[] = [];
  if (body.trim() === "") out.push("body: required");
  if (codePointCount(body) > 4000) out.push("body: must be ≤ 4000 characters");
  return out;
}

export const hasCapability = (
  capabilities: readonly string[],
  name: string,
): boolean =>
  capabilities.includes("administrator") || capabilities.includes(name);

export function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

export const isImageMime = (mime: string): boolean => mime.startsWith("image/");
