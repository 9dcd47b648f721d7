/** A line diff between two revisions of a document body. */
export interface DiffLine {
  op: "+" | "-" | " ";
  text: string;
}

/** Above this many lines on either side the table would be too large: all out, all in. */
export const DIFF_LINE_LIMIT = 2000;

const linesOf = (s: string) => s.replace(/\r\n/g, "\n").split("\n");

export function lineDiff(before: string, after: string): DiffLine[] {
  const a = linesOf(before);
  const b = linesOf(after);
  if (a.length > DIFF_LINE_LIMIT || b.length > DIFF_LINE_LIMIT)
    return [
      ...a.map((text) => ({ op: "-" as const, text })),
      ...b.map((text) => ({ op: "+" as const, text })),
    ];
  // lcs[i][j]: the longest common run of a[i..] and b[j..].
  const w = b.length + 1;
  const lcs = new Uint16Array((a.length + 1) * w);
  for (let i = a.length - 1; i >= 0; i--)
    for (let j = b.length - 1; j >= 0; j--)
      lcs[i * w + j] =
        a[i] === b[j]
          ? lcs[(i + 1) * w + j + 1]! + 1
          : Math.max(lcs[(i + 1) * w + j]!, lcs[i * w + j + 1]!);
  const out: DiffLine[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    if (a[i] === b[j]) {
      out.push({ op: " ", text: a[i]! });
      i += 1;
      j += 1;
    } else if (lcs[(i + 1) * w + j]! >= lcs[i * w + j + 1]!) {
      out.push({ op: "-", text: a[i]! });
      i += 1;
    } else {
      out.push({ op: "+", text: b[j]! });
      j += 1;
    }
  }
  for (; i < a.length; i++) out.push({ op: "-", text: a[i]! });
  for (; j < b.length; j++) out.push({ op: "+", text: b[j]! });
  return out;
}
