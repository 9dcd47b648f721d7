import { act } from "@testing-library/react";
import { AppRoot } from "../app/AppRoot";
import { Keybinds } from "../base/keybinds/keybinds";
import { KeybindsContext } from "../ui/keybinds/context";
import { RootStore } from "../app/root/store";
import { memoryClipboard } from "../base/env";
import { FakeHost } from "../platform/host/fake";
import { manualClock, testEnv } from "./env";
import { renderWithServices } from "./render";

export const START = Date.parse("2025-03-01T10:00:00Z");

/**
 * The main surface in local mode over a fake host, with a clock the test
 * drives: every host call moves the fake host's time on by a second.
 */
export async function renderApp(host?: FakeHost) {
  const clock = manualClock(START);
  let offset = 0;
  const fake =
    host ?? new FakeHost({ now: () => clock.now() + ++offset * 1000 });
  const clipboard = memoryClipboard();
  const env = testEnv({ clock, clipboard });
  const titles: string[] = [];
  const store = new RootStore({
    host: fake,
    clock,
    storage: env.storage,
    effects: { apply: () => {} },
    setTitle: (t) => titles.push(t),
  });
  const keybinds = new Keybinds(env.storage);
  const view = renderWithServices(
    <KeybindsContext.Provider value={keybinds}>
      <AppRoot store={store} isDesktop />
    </KeybindsContext.Provider>,
    fake,
    env,
  );
  await act(() => store.start());
  return {
    ...view,
    host: fake,
    store,
    clock,
    clipboard,
    env,
    titles,
    keybinds,
  };
}
