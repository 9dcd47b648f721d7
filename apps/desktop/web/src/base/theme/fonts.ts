/** The font catalogue: stacks, the family each option is probed by, and licence notes. */

export interface FontOption {
  id: string;
  label: string;
  /** Families before the generic fallback; empty for the style sheet's own stack. */
  stack: string;
  probe: string | null;
}

// The shipped colour emoji first, as in the style sheet's own stacks: their
// faces claim emoji only, and a chosen face's monochrome emoji never wins.
const sans = (families: string) =>
  `var(--cv-emoji-families), ${families}, system-ui, sans-serif`;
const mono = (families: string) =>
  `var(--cv-emoji-families), ${families}, ui-monospace, monospace`;

export const UI_FONTS: FontOption[] = [
  { id: "", label: "Rivuzez default", stack: "", probe: null },
  {
    id: "system",
    label: "System UI",
    stack: "var(--cv-emoji-families), system-ui, sans-serif",
    probe: null,
  },
  {
    id: "segoe",
    label: "Segoe UI",
    stack: sans("'Segoe UI', 'Noto Sans'"),
    probe: "Segoe UI",
  },
  {
    id: "arial",
    label: "Arial",
    stack: sans("Arial, 'Liberation Sans', Helvetica"),
    probe: "Arial",
  },
  {
    id: "verdana",
    label: "Verdana",
    stack: sans("Verdana, 'DejaVu Sans'"),
    probe: "Verdana",
  },
  {
    id: "trebuchet",
    label: "Trebuchet MS",
    stack: sans("'Trebuchet MS', 'Fira Sans'"),
    probe: "Trebuchet MS",
  },
  {
    id: "georgia",
    label: "Georgia (serif)",
    stack: `var(--cv-emoji-families), Georgia, 'DejaVu Serif', serif`,
    probe: "Georgia",
  },
  {
    id: "bebas",
    label: "Bebas Neue",
    stack: sans("'Bebas Neue', Oswald"),
    probe: "Bebas Neue",
  },
  {
    id: "orbitron",
    label: "Orbitron",
    stack: sans("Orbitron, Audiowide"),
    probe: "Orbitron",
  },
  { id: "jura", label: "Jura", stack: sans("Jura, Exo"), probe: "Jura" },
  {
    id: "quantico",
    label: "Quantico",
    stack: sans("Quantico, 'Share Tech'"),
    probe: "Quantico",
  },
  {
    id: "eurostile",
    label: "Eurostile Extended",
    stack: sans("'Eurostile Ext Black', 'Eurostile Extended', 'Square721 BT'"),
    probe: "Eurostile Ext Black",
  },
  {
    id: "handel",
    label: "Handel Gothic",
    stack: sans("'Handel Gothic', 'Handel Gothic BT'"),
    probe: "Handel Gothic",
  },
  {
    id: "bankgothic",
    label: "Bank Gothic",
    stack: sans("'Bank Gothic', 'BankGothic Md BT'"),
    probe: "Bank Gothic",
  },
  {
    id: "blenderpro",
    label: "Blender Pro",
    stack: sans("'Blender Pro Medium', 'Blender Pro'"),
    probe: "Blender Pro Medium",
  },
  { id: "furore", label: "Furore", stack: sans("Furore"), probe: "Furore" },
];

export const MONO_FONTS: FontOption[] = [
  { id: "", label: "Rivuzez default", stack: "", probe: null },
  {
    id: "system",
    label: "System monospace",
    stack: "var(--cv-emoji-families), ui-monospace, monospace",
    probe: null,
  },
  {
    id: "consolas",
    label: "Consolas",
    stack: mono("Consolas, 'DejaVu Sans Mono'"),
    probe: "Consolas",
  },
  {
    id: "cascadia",
    label: "Cascadia Code",
    stack: mono("'Cascadia Code', 'Cascadia Mono'"),
    probe: "Cascadia Code",
  },
  {
    id: "courier",
    label: "Courier New",
    stack: mono("'Courier New', 'Liberation Mono', Courier"),
    probe: "Courier New",
  },
  {
    id: "ocra",
    label: "OCR-A",
    stack: mono("'OCR A Extended', 'OCR A Std', 'OCR-A'"),
    probe: "OCR A Extended",
  },
  {
    id: "audimat",
    label: "Audimat Mono",
    stack: mono("'Audimat Mono'"),
    probe: "Audimat Mono",
  },
];

export const fontOption = (kind: "sans" | "mono", id: string): FontOption =>
  (kind === "sans" ? UI_FONTS : MONO_FONTS).find((f) => f.id === id) ??
  (kind === "sans" ? UI_FONTS : MONO_FONTS)[0];

/** Families served with the pages under /fonts/, with the weights the check loads. */
export const SERVED_FONTS: Record<string, number[]> = {
  "Bebas Neue": [400],
  Orbitron: [400, 900],
  Jura: [300, 700],
  Quantico: [400, 700],
};

const commercial = (name: string) =>
  `${name} is a commercial typeface. Install a licensed copy on this computer and it becomes selectable.`;

export const LICENCE_NOTES: Record<string, string> = {
  "Eurostile Ext Black": commercial("Eurostile"),
  "Handel Gothic": commercial("Handel Gothic"),
  "Bank Gothic": commercial("Bank Gothic"),
  "Blender Pro Medium": commercial("Blender Pro"),
  "OCR A Extended":
    "OCR-A ships with some systems and is otherwise licensed separately. Install it on this computer and it becomes selectable.",
  Furore:
    "Furore's licence does not permit redistribution here. Install it on this computer and it becomes selectable.",
  "Audimat Mono":
    "Audimat Mono is licensed separately. Install it on this computer and it becomes selectable.",
};
const SERVED_NOTE =
  "Bundled with Corvalen under the SIL OFL 1.1, but this build's font file did not load.";

/** What the page knows about fonts: the served ones that failed, and a platform probe. */
export interface FontEnv {
  failedServed: ReadonlySet<string>;
  /** True when the family is installed; may throw. Absent: no check possible. */
  check?: (family: string) => boolean;
}

export function fontAvailable(probe: string | null, env: FontEnv): boolean {
  if (probe === null) return true;
  if (probe in SERVED_FONTS) return !env.failedServed.has(probe);
  if (!env.check) return true;
  try {
    return env.check(probe);
  } catch {
    return true;
  }
}

export function fontUnavailableNote(
  label: string,
  probe: string | null,
): string {
  if (probe !== null && probe in SERVED_FONTS)
    return `${label} — ${SERVED_NOTE}`;
  const note = probe === null ? undefined : LICENCE_NOTES[probe];
  return note
    ? `${label} — ${note}`
    : `${label} is not installed on this computer`;
}
