import { useKeybindHandlers } from "../../ui/keybinds/context";
import { traceStartup } from "../../platform/startupTrace";
import type { DockHost } from "../dock/actions";
import { SCREENS } from "../screens";
import { PaletteLayer, type PaletteLayerProps, rootHost } from "./PaletteLayer";

/**
 * The global keys and the command palette of the main surface. A screen's
 * own global keys come with its registration (`keys`); other global keys a
 * feature needs go into the keybind table and its own `useKeybindHandlers`;
 * palette actions go through `registerProvider`.
 *
 * The palette's code comes with the page's, not after it: a Ctrl+K pressed
 * as the first screen shows (the key reaches the page just after that
 * screen's first paint) then draws the palette at once, instead of waiting
 * for its code to be fetched and evaluated behind that paint.
 */
export function CommandLayer({
  extraKeys = {},
  ...props
}: PaletteLayerProps & {
  /** Handlers for further global actions (e.g. the notification centre). */
  extraKeys?: Partial<Record<string, () => void>>;
}) {
  const { store, channels } = props;
  // The screens' own global keys lead through the root's host when it gives
  // one; read at each key, so always the current one.
  const host = (): DockHost => props.host ?? rootHost(store);
  const screenKeys = Object.fromEntries(
    SCREENS.flatMap((screen) =>
      Object.entries(screen.keys ?? {}).map(([id, run]) => [
        id,
        () => run?.(host()),
      ]),
    ),
  );

  useKeybindHandlers(
    {
      "command-palette": () => {
        traceStartup("palette key");
        store.setPalette(true);
      },
      "nav-back": () => store.back(),
      "nav-forward": () => store.forward(),
      "next-channel": () => void store.stepChannel(1, channels()),
      "prev-channel": () => void store.stepChannel(-1, channels()),
      "streamer-mode": () => void store.toggleStreamerMode(),
      "focus-search": () => {
        const field = document.querySelector<HTMLInputElement>(
          'main input[type="search"]',
        );
        if (field) field.focus();
        else store.setPalette(true);
      },
      ...screenKeys,
      ...extraKeys,
    },
    [],
  );

  return <PaletteLayer {...props} />;
}
