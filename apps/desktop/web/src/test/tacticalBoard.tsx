import { memoryStore } from "../base/env";
import { Keybinds } from "../base/keybinds/keybinds";
import { defaultPageSettings } from "../base/settings/normalize";
import { TacticalStore } from "../base/tactical/store";
import { KeybindsContext } from "../ui/keybinds/context";
import { TacticalView } from "../ui/tactical/board/TacticalView";
import { manualClock } from "./env";
import { renderWithServices } from "./render";

type Obj = Record<string, unknown>;

/** The canvas measures what it draws; jsdom measures nothing, so it gets the calls it makes. */
export function standInForCanvasDom(): void {
  Object.assign(globalThis, {
    ResizeObserver: class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
    DOMMatrixReadOnly: class {
      m22 = 1;
      constructor(public transform?: string) {}
    },
  });
}

/**
 * The board screen over a tactical store whose requests `answer` serves;
 * every request is noted in `sent`.
 */
export function renderBoard(answer: (method: string, params: Obj) => unknown) {
  const clock = manualClock(1000);
  const sent: { method: string; params: Obj }[] = [];
  const tactical = new TacticalStore({
    request: async (method, params) => {
      sent.push({ method, params: params as Obj });
      return answer(method, params as Obj) ?? null;
    },
    isOnline: () => true,
    selfId: () => "acc-me",
    timers: clock,
    now: clock.now,
  });
  const view = renderWithServices(
    <KeybindsContext.Provider value={new Keybinds(memoryStore())}>
      <TacticalView
        tactical={tactical}
        online
        settings={defaultPageSettings()}
        clock={clock}
        nameOf={(id) => id}
        focus={null}
        onOpenOperations={() => {}}
        onOpenChannel={() => {}}
      />
    </KeybindsContext.Provider>,
  );
  return {
    clock,
    tactical,
    sent,
    unmount: view.unmount,
    translator: view.services.translator,
  };
}
