import { act, useState } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, it } from "vitest";
import { typeIntoComposer } from "./frameTakeover";

// A message box whose text lives in the view's state, as the chat's does.
function Box({ shown, start }: { shown: boolean; start: string }) {
  const [text, setText] = useState(start);
  return (
    <>
      <output>{text}</output>
      {shown && (
        <textarea
          className="cv-composer-box"
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
      )}
    </>
  );
}

afterEach(() => {
  document.body.innerHTML = "";
});

it.each([
  ["on screen at the take-over", true],
  ["drawn a moment later", false],
])(
  "puts the text typed at the frame after the box's own, the box %s",
  async (_, shownAtOnce) => {
    const mount = document.body.appendChild(document.createElement("div"));
    const root = createRoot(mount);
    act(() => root.render(<Box shown={shownAtOnce} start="o7 " />));
    typeIntoComposer(document, "Hi all");
    if (!shownAtOnce) {
      expect(mount.querySelector("output")!.textContent).toBe("o7 ");
      await act(async () => root.render(<Box shown start="o7 " />));
      await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    }
    const box = mount.querySelector("textarea")!;
    // The view's own state took it, as from keys typed into the box.
    expect(mount.querySelector("output")!.textContent).toBe("o7 Hi all");
    expect(box.value).toBe("o7 Hi all");
    expect(document.activeElement).toBe(box);
    expect(box.selectionStart).toBe("o7 Hi all".length);
    act(() => root.unmount());
  },
);
