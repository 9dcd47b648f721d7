/**
 * Our own message formatter. It differs from library formatters on purpose: a
 * missing value keeps its "{name}" as written, "#" in a plural block is
 * replaced before the block is formatted again, and select falls back to
 * "other" and then to nothing.
 */

export type MessageValues = Record<string, unknown>;

export interface FormatLocale {
  /** Plural category of a number ("zero", "one", "two", "few", "many", "other"). */
  pluralCategory(n: number): string;
  formatNumber(n: number): string;
}

/** Index of the "}" that closes the "{" at `open`, or -1. */
function closingBrace(text: string, open: number): number {
  let depth = 0;
  for (let i = open; i < text.length; i++) {
    if (text[i] === "{") depth++;
    else if (text[i] === "}" && --depth === 0) return i;
  }
  return -1;
}

/** Splits "name, kind, rest" at its first two commas; the rest keeps its commas. */
function splitArgument(inside: string): string[] {
  const first = inside.indexOf(",");
  if (first < 0) return [inside];
  const second = inside.indexOf(",", first + 1);
  if (second < 0) return [inside.slice(0, first), inside.slice(first + 1)];
  return [
    inside.slice(0, first),
    inside.slice(first + 1, second),
    inside.slice(second + 1),
  ];
}

/** Reads "sel {block} sel {block} …" into selector → block. */
export function parseForms(forms: string): Map<string, string> {
  const out = new Map<string, string>();
  let i = 0;
  while (i < forms.length) {
    while (i < forms.length && /\s/.test(forms[i]!)) i++;
    const open = forms.indexOf("{", i);
    if (open < 0) break;
    const selector = forms.slice(i, open).trim();
    const close = closingBrace(forms, open);
    if (close < 0) break;
    if (selector && !out.has(selector))
      out.set(selector, forms.slice(open + 1, close));
    i = close + 1;
  }
  return out;
}

const asText = (v: unknown): string =>
  v === undefined || v === null ? "" : String(v);

export function formatMessage(
  text: string,
  values: MessageValues,
  locale: FormatLocale,
): string {
  let out = "";
  let i = 0;
  while (i < text.length) {
    const open = text.indexOf("{", i);
    if (open < 0) {
      out += text.slice(i);
      break;
    }
    out += text.slice(i, open);
    const close = closingBrace(text, open);
    if (close < 0) {
      out += text.slice(open);
      break;
    }
    out += formatArgument(text.slice(open + 1, close), values, locale);
    i = close + 1;
  }
  return out;
}

function formatArgument(
  inside: string,
  values: MessageValues,
  locale: FormatLocale,
): string {
  const parts = splitArgument(inside);
  const name = parts[0]!.trim();
  const has =
    Object.prototype.hasOwnProperty.call(values, name) &&
    values[name] !== undefined;
  if (parts.length === 1) return has ? asText(values[name]) : `{${inside}}`;
  const kind = parts[1]!.trim();
  if (kind === "plural") {
    const raw = has ? values[name] : 0;
    const n = typeof raw === "number" ? raw : Number(raw);
    const forms = parseForms(parts[2] ?? "");
    const block =
      forms.get(`=${n}`) ??
      forms.get(locale.pluralCategory(n)) ??
      forms.get("other");
    if (block === undefined) return "";
    return formatMessage(
      block.replaceAll("#", locale.formatNumber(n)),
      values,
      locale,
    );
  }
  if (kind === "select") {
    const forms = parseForms(parts[2] ?? "");
    const block =
      forms.get(has ? asText(values[name]) : "other") ?? forms.get("other");
    return block === undefined ? "" : formatMessage(block, values, locale);
  }
  return has ? asText(values[name]) : "";
}
