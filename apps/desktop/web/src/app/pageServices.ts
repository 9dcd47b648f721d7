import { createRoot } from "react-dom/client";
import type { Env } from "../base/env";
import { CATALOGUES } from "../base/i18n/catalogues";
import { Translator } from "../base/i18n/translator";
import { StreamerFlag } from "../base/kit/streamer";
import type { HostBridge } from "../platform/host/bridge";

export interface PageStart {
  host: HostBridge;
  env: Env;
  document: Document;
  mount: HTMLElement;
  search: string;
  setTitle(title: string): void;
}

/** What either surface mounts with: the translator, the streamer flag and its React root. */
export function pageServices(p: PageStart) {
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
  return { html, translator, streamer, services, root: createRoot(p.mount) };
}
