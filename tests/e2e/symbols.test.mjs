// The characters the screens use as icons (request kinds, mission risk and
// status, checklist marks, settings choices) are drawn by the page's own font
// stack, not shown as the missing-glyph box. The escort's shield has no glyph
// in any of them and is drawn as an interface icon instead.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startProgram, waitFor } from "./lib/harness.mjs";
import { settled } from "./lib/shots.mjs";

const SYMBOLS = [..."✚⚒⁂⛽▣⚓⚠➶◈⇄⇡•", ..."◆◇○?◌●✓✗⊘⏱·", ..."▢■⌁▾"];

const place = {};
before(async () => {
  place.app = await startProgram();
  await settled(place.app);
});
after(async () => {
  await place.app?.close();
});

test("every character used as an icon has a glyph in the page's fonts", async () => {
  const missing = () =>
    place.app.driver.executeAsync(
      `const [symbols, done] = arguments;
     const family = getComputedStyle(document.body).fontFamily;
     const canvas = document.createElement('canvas');
     canvas.width = canvas.height = 48;
     const g = canvas.getContext('2d', { willReadFrequently: true });
     const pixels = (text) => {
       g.clearRect(0, 0, 48, 48);
       g.font = '32px ' + family;
       g.fillText(text, 4, 38);
       return g.getImageData(0, 0, 48, 48).data;
     };
     // A code point no font has draws the box every missing glyph shares.
     const box = pixels('\\u{10FFFD}');
     const missing = () => symbols.filter((s) => {
       const d = pixels(s);
       let ink = 0, differ = 0;
       for (let i = 3; i < d.length; i += 4) {
         if (d[i] > 128) ink++;
         if (Math.abs(d[i] - box[i]) > 64) differ++;
       }
       return !(ink > 10 && differ > 10);
     });
     done(missing());`,
      [SYMBOLS],
    );
  // Emoji faces load on first use of their range (the drawing above is that
  // use): ask again until they are in.
  const left = await waitFor(
    async () => {
      const now = await missing();
      return now.length === 0 ? now : false;
    },
    { what: "every symbol drawn" },
  ).catch(async () => missing());
  assert.deepEqual(left, []);
});
