import { describe, expect, it } from "vitest";
import {
  accentContrast,
  formChanged,
  formOf,
  initials,
  lowContrast,
  profileFrom,
  saveParams,
} from "./form";
import { definitionFromHit, definitionParams } from "./hangar";
import {
  MEDIA_SLOTS,
  checkDataUrl,
  checkFile,
  safeMedia,
  sizeText,
  slotHint,
  typesLabel,
} from "./media";
import { planFor, syncButtons, syncLine } from "./sync";
import { CATALOGUES } from "../i18n/catalogues";
import { Translator } from "../i18n/translator";

const sayIn = (locale: string) => {
  const translator = new Translator(CATALOGUES, {
    systemLanguages: () => ["en"],
    now: () => 0,
  });
  translator.setLocale(locale);
  return translator.t;
};
const en = sayIn("en");

describe("media slots", () => {
  it("refuses an 80 000-byte picture for the avatar with both sizes; the banner takes it", () => {
    const file = { type: "image/png", size: 80_000 };
    expect(checkFile(MEDIA_SLOTS.avatar, file, en)).toBe(
      "That file is 78 KB — the limit is 72 KB. Try a smaller or more compressed one.",
    );
    expect(checkFile(MEDIA_SLOTS.banner, file, en)).toBeNull();
  });

  it("names the types in capitals, each once, and refuses other types", () => {
    expect(slotHint(MEDIA_SLOTS.avatar, en)).toBe(
      "PNG, JPEG, JPG, GIF or WEBP, up to 96 KB.",
    );
    expect(typesLabel(MEDIA_SLOTS.voice.types, en)).toBe(
      "WEBM, OGG, MP3, MP4 or WAV",
    );
    expect(checkFile(MEDIA_SLOTS.voice, { type: "", size: 10 }, en)).toBe(
      "That file is of an unknown kind. Use WEBM, OGG, MP3, MP4 or WAV.",
    );
    expect(
      checkFile(MEDIA_SLOTS.avatar, { type: "image/svg+xml", size: 10 }, en),
    ).toBe("That file is image/svg+xml. Use PNG, JPEG, JPG, GIF or WEBP.");
    expect([
      sizeText(1023),
      sizeText(1536),
      sizeText(1.25 * 1024 * 1024),
    ]).toEqual(["1 KB", "2 KB", "1.3 MB"]);
  });

  it("says the refusals in German too", () => {
    const de = sayIn("de");
    expect(
      checkFile(MEDIA_SLOTS.avatar, { type: "image/png", size: 80_000 }, de),
    ).toBe(
      "Diese Datei hat 78 KB — erlaubt sind 72 KB. Nimm eine kleinere oder stärker komprimierte.",
    );
    expect(checkDataUrl(MEDIA_SLOTS.voice, "data:x", de)).toBe(
      "Diese Datei ist kein WEBM, OGG, MP3, MP4 oder WAV.",
    );
  });

  it("uses only data URLs of an allowed type that fit once encoded", () => {
    const avatar = MEDIA_SLOTS.avatar;
    expect(checkDataUrl(avatar, "DATA:IMAGE/PNG;BASE64,AAAA", en)).toBeNull();
    expect(checkDataUrl(avatar, "data:image/svg+xml;base64,AAAA", en)).toBe(
      "That file is not PNG, JPEG, JPG, GIF or WEBP.",
    );
    expect(
      checkDataUrl(
        avatar,
        `data:image/png;base64,${"A".repeat(avatar.limit)}`,
        en,
      ),
    ).toBe("That file is too large once encoded — keep it under 96 KB.");
    expect(safeMedia(avatar, "https://example.com/a.png")).toBeNull();
    expect(safeMedia(avatar, "javascript:alert(1)")).toBeNull();
    expect(
      safeMedia(MEDIA_SLOTS.voice, "data:image/png;base64,AAAA"),
    ).toBeNull();
  });
});

describe("profile form", () => {
  it("warns for an accent too dark against the panels", () => {
    expect(lowContrast("#3b82f6")).toBe(false);
    expect(lowContrast("#202020")).toBe(true);
    expect(accentContrast("#ffffff")).toBeCloseTo(1.05 / 0.0555);
    expect([lowContrast(""), accentContrast("blue")]).toEqual([false, null]);
  });

  it("fills missing fields, is changed by any field, and saves with the loaded updatedAt", () => {
    const loaded = profileFrom({
      accountId: "a",
      callsign: "Vex",
      updatedAt: "2026-03-01T00:00:00Z",
    });
    expect(loaded.visibility).toBe("org");
    expect(loaded.bio).toBe("");
    const form = formOf(loaded);
    expect(formChanged(form, loaded)).toBe(false);
    expect(formChanged({ ...form, preferredLoadout: "x" }, loaded)).toBe(true);
    expect(saveParams({ ...form, callsign: "Rook" }, loaded)).toMatchObject({
      callsign: "Rook",
      expectedUpdatedAt: "2026-03-01T00:00:00Z",
    });
    expect(saveParams(form, null).expectedUpdatedAt).toBe("");
    expect([initials(" vex "), initials("")]).toEqual(["VE", "?"]);
  });
});

describe("sync card", () => {
  const plan = (decision: string, more = {}) =>
    planFor(
      {
        decision,
        server: "https://s",
        accountId: "a",
        localRevision: 5,
        syncedLocalRevision: 3,
        ...more,
      },
      "https://s",
      "a",
    )!;

  it("reads 2 local changes for revision 5 synced at 3, and hides a plan for another account", () => {
    expect(syncLine(plan("push"))).toEqual({
      key: "profile.local.push",
      values: { n: 2 },
    });
    expect(syncLine(plan("push", { localRevision: 1 })).values).toEqual({
      n: 0,
    });
    expect(
      planFor(
        { decision: "push", server: "https://s", accountId: "b" },
        "https://s",
        "a",
      ),
    ).toBeNull();
    expect(
      planFor(
        { decision: "sideways", server: "https://s", accountId: "a" },
        "https://s",
        "a",
      ),
    ).toBeNull();
    expect(planFor(null, "https://s", "a")).toBeNull();
  });

  it("offers in a conflict without the precondition feature only keeping the server's version", () => {
    expect(syncButtons(plan("conflict"), false)).toEqual({
      apply: "profile.local.applyAnyway",
      keepServer: true,
      applyEnabled: false,
      unprotected: true,
    });
    expect(syncButtons(plan("conflict"), true).applyEnabled).toBe(true);
    expect(syncButtons(plan("pull"), false)).toMatchObject({
      apply: null,
      keepServer: true,
      unprotected: false,
    });
    expect(syncButtons(plan("up_to_date"), true)).toMatchObject({
      apply: null,
      keepServer: false,
    });
    expect(syncButtons(plan("unlinked"), true).apply).toBe(
      "profile.local.apply",
    );
  });
});

describe("new asset definitions", () => {
  it("take a catalogue ship's name, maker, role, crew and cargo, linked to its entry", () => {
    const form = definitionFromHit({
      id: "ent-cat",
      name: "Caterpillar",
      kind: "ship",
      manufacturer: "Drake",
      summary: {
        role: "Heavy Freight",
        crewMin: 4,
        crewMax: 2,
        cargoCapacityScu: 576,
      },
      openConflicts: 0,
    });
    expect(definitionParams({ ...form, name: "  Caterpillar " })).toEqual({
      name: "Caterpillar",
      manufacturer: "Drake",
      kind: "ship",
      class: "Heavy Freight",
      crewMin: 4,
      crewMax: 4,
      cargoCapacity: 576,
      catalogEntityId: "ent-cat",
    });
    expect(
      definitionParams({ ...form, crewMin: "-3", crewMax: "abc" }),
    ).toMatchObject({ crewMin: 0, crewMax: 0 });
  });
});
