/**
 * The documents' Markdown-lite as blocks: headings, lists, code and
 * paragraphs. Inline formatting inside paragraphs and list items is the
 * chat body's; the view builds elements from these blocks, never HTML text.
 */
export type DocBlock =
  | { kind: "heading"; level: number; text: string }
  | { kind: "list"; items: string[] }
  | { kind: "code"; text: string }
  | { kind: "paragraph"; text: string };

const FENCE = "```";
const HEADING = /^(#{1,4}) (.*)$/;
const LIST_ITEM = /^\s*(?:[-*]|\d+\.) (.*)$/;

export function parseDoc(body: string): DocBlock[] {
  const lines = body.replace(/\r\n/g, "\n").split("\n");
  const blocks: DocBlock[] = [];
  let i = 0;
  while (i < lines.length) {
    const line = lines[i]!;
    if (line.trim() === "") {
      i += 1;
      continue;
    }
    if (line.startsWith(FENCE)) {
      const code: string[] = [];
      i += 1;
      while (i < lines.length && !lines[i]!.startsWith(FENCE)) {
        code.push(lines[i]!);
        i += 1;
      }
      i += 1; // the closing fence, when there is one
      blocks.push({ kind: "code", text: code.join("\n") });
      continue;
    }
    const heading = HEADING.exec(line);
    if (heading) {
      blocks.push({
        kind: "heading",
        level: heading[1]!.length,
        text: heading[2]!,
      });
      i += 1;
      continue;
    }
    if (LIST_ITEM.test(line)) {
      const items: string[] = [];
      let m: RegExpExecArray | null;
      while (i < lines.length && (m = LIST_ITEM.exec(lines[i]!))) {
        items.push(m[1]!);
        i += 1;
      }
      blocks.push({ kind: "list", items });
      continue;
    }
    const para: string[] = [];
    while (i < lines.length) {
      const l = lines[i]!;
      if (
        l.trim() === "" ||
        l.startsWith(FENCE) ||
        HEADING.test(l) ||
        LIST_ITEM.test(l)
      )
        break;
      para.push(l);
      i += 1;
    }
    blocks.push({ kind: "paragraph", text: para.join(" ") });
  }
  return blocks;
}
