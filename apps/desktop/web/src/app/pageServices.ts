import type { Env } from "../base/env";
import {
  LANGUAGES,
  STARTING_CATALOGUES,
  loadCatalogue,
} from "../base/i18n/languages";
import { Translator } from "../base/i18n/translator";
import { StreamerFlag } from "../base/kit/streamer";
import type { HostBridge } from "../platform/host/bridge";
import type { CallLog } from "../platform/host/callLog";

export interface PageStart {
  host: HostBridge;
  env: Env;
  document: Document;
  mount: HTMLElement;
  search: string;
  /** The host calls made since the page started, where they are logged. */
  calls?: CallLog;
  setTitle(title: string): void;
}

const LAST_LANGUAGE = "corvalen.language.last.v1";

/** What either surface mounts with: the translator and the streamer flag. */
export function pageServices(p: PageStart) {
  const html = p.document.documentElement;
  const translator = new Translator(STARTING_CATALOGUES, {
    languages: LANGUAGES,
    loadCatalogue,
    systemLanguages: p.env.languages,
    now: () => p.env.clock.now(),
    applyDocument: (locale, dir) => {
      html.lang = locale;
      html.dir = dir;
    },
  });
  // The settings arrive from the host a moment later; the language they are
  // likely to ask for is loading meanwhile.
  void translator.preload(p.env.storage.get(LAST_LANGUAGE) ?? "system");
  translator.subscribe(() =>
    p.env.storage.set(LAST_LANGUAGE, translator.locale),
  );
  const streamer = new StreamerFlag();
  const services = { host: p.host, env: p.env, translator, streamer };
  return { html, translator, streamer, services };
}
