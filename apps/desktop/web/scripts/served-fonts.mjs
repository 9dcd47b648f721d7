// The families served with the pages under /fonts/: every subset file the
// font packages ship, the style sheet that declares them (one face per subset,
// with its unicode range, so the browser loads only what a page shows) and
// each family's licence text beside its files. Nothing is fetched at run time.
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const modules = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../node_modules",
);

/** family, package, file stem, weights ("400" or a variable range "300 700"), licence file name */
export const SERVED = [
  {
    family: "Bebas Neue",
    pkg: "@fontsource/bebas-neue",
    stem: "bebas-neue",
    weights: ["400"],
    licence: "BebasNeue-OFL.txt",
  },
  {
    family: "Orbitron",
    pkg: "@fontsource-variable/orbitron",
    stem: "orbitron",
    weights: ["400 900"],
    licence: "Orbitron-OFL.txt",
  },
  {
    family: "Jura",
    pkg: "@fontsource-variable/jura",
    stem: "jura",
    weights: ["300 700"],
    licence: "Jura-OFL.txt",
  },
  {
    family: "Quantico",
    pkg: "@fontsource/quantico",
    stem: "quantico",
    weights: ["400", "700"],
    licence: "Quantico-OFL.txt",
  },
];

const fileName = (font, subset, weight) =>
  weight.includes(" ")
    ? `${font.stem}-${subset}-wght-normal.woff2`
    : `${font.stem}-${subset}-${weight}-normal.woff2`;

/** Every file to write under fonts/: name → contents. */
export function servedFontFiles() {
  const files = new Map();
  const css = [
    "/* The served families (SIL Open Font License 1.1; the licence of each family lies beside its files). */",
  ];
  for (const font of SERVED) {
    const dir = path.join(modules, font.pkg);
    const ranges = JSON.parse(
      readFileSync(path.join(dir, "unicode.json"), "utf8"),
    );
    files.set(font.licence, readFileSync(path.join(dir, "LICENSE")));
    for (const [subset, range] of Object.entries(ranges)) {
      for (const weight of font.weights) {
        const name = fileName(font, subset, weight);
        let data;
        try {
          data = readFileSync(path.join(dir, "files", name));
        } catch {
          continue; // a subset the package has no file of
        }
        files.set(name, data);
        css.push(
          `@font-face { font-family: "${font.family}"; font-style: normal; font-display: swap; font-weight: ${weight}; src: url("/fonts/${name}") format("woff2"); unicode-range: ${range}; }`,
        );
      }
    }
  }
  files.set("fonts.css", css.join("\n") + "\n");
  return files;
}

/** Vite plugin: writes the served fonts into the build's fonts/ folder. */
export function servedFonts() {
  return {
    name: "corvalen-served-fonts",
    apply: "build",
    // The style sheet goes in as a plain link, so the bundler leaves it alone.
    transformIndexHtml: {
      order: "post",
      handler: () => [
        {
          tag: "link",
          attrs: { rel: "stylesheet", href: "/fonts/fonts.css" },
          injectTo: "head",
        },
      ],
    },
    generateBundle() {
      for (const [name, source] of servedFontFiles())
        this.emitFile({ type: "asset", fileName: `fonts/${name}`, source });
    },
  };
}
