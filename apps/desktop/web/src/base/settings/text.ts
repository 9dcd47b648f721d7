import {
  CATEGORIES,
  type CategoryDef,
  type ControlDef,
  SPECIALS,
  type SectionDef,
} from "./page";

/**
 * The settings page's texts by catalogue key. The page's data holds the
 * English texts; these keys let a catalogue replace each of them.
 */

const slug = (title: string) =>
  title
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, " ")
    .trim()
    .replace(/ (\w)/g, (_m, c: string) => c.toUpperCase());

export const settingsKey = {
  category: (id: string) => `settings.category.${id}`,
  related: (id: string) => `settings.related.${id}`,
  section: (categoryId: string, s: SectionDef) =>
    `settings.section.${categoryId}.${slug(s.title)}`,
  sectionNote: (categoryId: string, s: SectionDef) =>
    `settings.sectionNote.${categoryId}.${slug(s.title)}`,
  control: (key: string) => `settings.control.${key}`,
  hint: (key: string) => `settings.hint.${key}`,
  option: (key: string, value: string) =>
    `settings.option.${key}.${value === "" ? "default" : value}`,
  special: (key: string) => `settings.special.${key}`,
};

/** Every text of the page's data under its key, in English. */
export function pageTexts(
  categories: CategoryDef[] = CATEGORIES,
): Record<string, string> {
  const out: Record<string, string> = {};
  for (const c of categories) {
    out[settingsKey.category(c.id)] = c.label;
    if (c.related) out[settingsKey.related(c.id)] = c.related.text;
    for (const s of c.sections) {
      out[settingsKey.section(c.id, s)] = s.title;
      if (s.note) out[settingsKey.sectionNote(c.id, s)] = s.note;
      for (const item of s.items) {
        if (item.type !== "control") continue;
        out[settingsKey.control(item.key)] = item.label;
        if (item.hint) out[settingsKey.hint(item.key)] = item.hint;
        for (const o of item.options ?? [])
          out[settingsKey.option(item.key, o.value)] = o.label;
      }
    }
  }
  for (const [key, s] of Object.entries(SPECIALS))
    out[settingsKey.special(key)] = s.label;
  return out;
}

type Translate = (key: string) => string;

function control(def: ControlDef, t: Translate): ControlDef {
  return {
    ...def,
    label: t(settingsKey.control(def.key)),
    hint: def.hint && t(settingsKey.hint(def.key)),
    // The English words stay findable beside the translated ones.
    keywords: [def.keywords, def.label].filter(Boolean).join(" "),
    options: def.options?.map((o) => ({
      ...o,
      label: t(settingsKey.option(def.key, o.value)),
    })),
  };
}

/** The page's categories and special panels in the current language. */
export function localizedPage(t: Translate): {
  categories: CategoryDef[];
  specials: typeof SPECIALS;
} {
  const categories = CATEGORIES.map((c) => ({
    ...c,
    label: t(settingsKey.category(c.id)),
    related: c.related && {
      ...c.related,
      text: t(settingsKey.related(c.id)),
    },
    sections: c.sections.map((s) => ({
      ...s,
      title: t(settingsKey.section(c.id, s)),
      note: s.note && t(settingsKey.sectionNote(c.id, s)),
      items: s.items.map((i) => (i.type === "control" ? control(i, t) : i)),
    })),
  }));
  const specials = Object.fromEntries(
    Object.entries(SPECIALS).map(([key, s]) => [
      key,
      {
        label: t(settingsKey.special(key)),
        keywords: `${s.keywords} ${s.label.toLowerCase()}`,
      },
    ]),
  );
  return { categories, specials };
}
