import { StrictMode, Suspense, lazy } from "react";
import { type Root, createRoot } from "react-dom/client";
import { appearanceFor } from "../base/appearance/appearance";
import type { Env } from "../base/env";
import { CATALOGUES } from "../base/i18n/catalogues";
import { Translator } from "../base/i18n/translator";
import { StreamerFlag } from "../base/kit/streamer";
import type { Settings } from "../base/settings/record";
import type { HostBridge } from "../platform/host/bridge";
import { applyAppearanceTo } from "../platform/document";
import { ServicesProvider } from "../ui/context";
import { Keybinds } from "../base/keybinds/keybinds";
import { KeybindsContext } from "../ui/keybinds/context";
import { OverlaySurface } from "./OverlaySurface";
import { RootStore } from "./root/store";
import { ServerLink } from "./server/link";
import { isLive } from "./server/shell";
import { surfaceFromSearch } from "./surface";

export interface PageStart {
  host: HostBridge;
  env: Env;
  document: Document;
  mount: HTMLElement;
  search: string;
  setTitle(title: string): void;
}

const PREFERS_LIGHT = "(prefers-color-scheme: light)";

// The main surface comes as its own script, so the overlay window, which
// shows only the overlay surface, never loads the main window's views.
const AppRoot = lazy(() =>
  import("./AppRoot").then((m) => ({ default: m.AppRoot })),
);

/** Chooses the surface from the address and mounts it with the page's services. */
export function startPage(p: PageStart): {
  root: Root;
  store: RootStore | null;
} {
  const html = p.document.documentElement;
  const translator = new Translator(CATALOGUES, {
    systemLanguages: p.env.languages,
    now: () => p.env.clock.now(),
    applyDocument: (locale, dir) => {
      html.lang = locale;
      html.dir = dir;
    },
  });
  const streamer = new StreamerFlag();
  const services = { host: p.host, env: p.env, translator, streamer };
  const root = createRoot(p.mount);

  if (surfaceFromSearch(p.search) === "overlay") {
    html.dataset.surface = "overlay";
    root.render(
      <StrictMode>
        <ServicesProvider value={services}>
          <OverlaySurface />
        </ServicesProvider>
      </StrictMode>,
    );
    return { root, store: null };
  }

  let current: Settings | null = null;
  const apply = (settings: Settings) => {
    current = settings;
    translator.setLocale(settings.locale);
    applyAppearanceTo(
      html,
      appearanceFor(settings, p.env.media.matches(PREFERS_LIGHT)),
    );
    streamer.set(settings.streamerMode);
  };
  p.env.media.subscribe(PREFERS_LIGHT, () => current && apply(current));
  const link = serverLinkFor(p);
  const store = new RootStore({
    host: p.host,
    clock: p.env.clock,
    storage: p.env.storage,
    effects: { apply },
    setTitle: p.setTitle,
    serverChat: () => isLive(link?.getState().connection?.state),
  });
  void link?.start();
  const keybinds = new Keybinds(p.env.storage);
  root.render(
    <StrictMode>
      <ServicesProvider value={services}>
        <KeybindsContext.Provider value={keybinds}>
          <Suspense fallback={null}>
            <AppRoot store={store} isDesktop={p.host.isDesktop} link={link} />
          </Suspense>
        </KeybindsContext.Provider>
      </ServicesProvider>
    </StrictMode>,
  );
  return { root, store };
}

/** The community server link of the main window, over the page's own network access. */
function serverLinkFor(p: PageStart): ServerLink | undefined {
  const win = p.document.defaultView;
  if (!win || typeof win.WebSocket !== "function") return undefined;
  return new ServerLink({
    host: p.host,
    storage: p.env.storage,
    rawStorage: () => win.localStorage,
    clock: p.env.clock,
    random: p.env.random,
    userAgent: win.navigator.userAgent,
    fetch: (input, init) => win.fetch(input, init),
    WebSocket: win.WebSocket,
  });
}
