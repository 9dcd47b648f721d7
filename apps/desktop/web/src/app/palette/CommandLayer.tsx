import { createElement, useEffect, useReducer } from "react";
import { useKeybindHandlers } from "../../ui/keybinds/context";
import { useStoreValue } from "../../ui/kit/store";
import { afterNextPaint } from "../afterPaint";
import { moduleOnDemand } from "../lazySections";
import { traceStartup } from "../../platform/startupTrace";
import type { PaletteLayerProps } from "./PaletteLayer";

/**
 * The palette's code and its action providers (with the tactical board's
 * actions) are nothing the first screen draws: they are fetched as soon as
 * that screen has been drawn, so they do not hold it back, and are in long
 * before anyone reaches for the palette. A Ctrl+K pressed earlier opens it
 * as they arrive.
 */
export const paletteCode = moduleOnDemand(() => import("./PaletteLayer"));

/**
 * The global keys and the command palette of the main surface. Other global
 * keys a feature needs go into the keybind table and its own
 * `useKeybindHandlers`; palette actions go through `registerProvider`.
 */
export function CommandLayer({
  extraKeys = {},
  ...props
}: PaletteLayerProps & {
  /** Handlers for further global actions (e.g. the notification centre). */
  extraKeys?: Partial<Record<string, () => void>>;
}) {
  const { store, channels } = props;
  const paletteOpen = useStoreValue(store.palette, (p) => p.paletteOpen);
  const [, arrived] = useReducer((n: number) => n + 1, 0);
  const loaded = paletteCode.now();

  useEffect(() => {
    if (loaded) return;
    let live = true;
    const fetch = () =>
      paletteCode.load().then(
        () => live && arrived(),
        (error: unknown) => console.error(error),
      );
    if (paletteOpen) {
      void fetch();
      return () => {
        live = false;
      };
    }
    const cancel = afterNextPaint(window, () => void fetch());
    return () => {
      live = false;
      cancel();
    };
  }, [loaded, paletteOpen]);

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
      tactical: () => store.navigate("tactical"),
      "streamer-mode": () => void store.toggleStreamerMode(),
      "focus-search": () => {
        const field = document.querySelector<HTMLInputElement>(
          'main input[type="search"]',
        );
        if (field) field.focus();
        else store.setPalette(true);
      },
      ...extraKeys,
    },
    [],
  );

  return loaded ? createElement(loaded.PaletteLayer, props) : null;
}
