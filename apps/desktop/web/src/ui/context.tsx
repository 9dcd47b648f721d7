import { type ReactNode, createContext, useContext } from "react";
import type { Env } from "../base/env";
import type { Formatters, Translator } from "../base/i18n/translator";
import type { MessageValues } from "../base/i18n/format";
import type { StreamerFlag } from "../base/kit/streamer";
import type { HostBridge } from "../platform/host/bridge";
import { useExternal } from "./kit/store";

export interface PageServices {
  host: HostBridge;
  env: Env;
  translator: Translator;
  streamer: StreamerFlag;
}

const Services = createContext<PageServices | null>(null);

export function ServicesProvider({
  value,
  children,
}: {
  value: PageServices;
  children: ReactNode;
}) {
  return <Services.Provider value={value}>{children}</Services.Provider>;
}

export function useServices(): PageServices {
  const services = useContext(Services);
  if (!services)
    throw new Error(
      "page services are missing: wrap the view in ServicesProvider",
    );
  return services;
}

/** The translator, re-rendering the view whenever the locale changes. */
export function useI18n(): {
  t: (key: string, values?: MessageValues) => string;
  locale: string;
  fmt: Formatters;
} {
  const { translator } = useServices();
  const locale = useExternal(
    (l) => translator.subscribe(l),
    () => translator.locale,
  );
  return { t: translator.t, locale, fmt: translator.fmt };
}

/** Streamer mode as the views see it, with the mask for each kind of detail. */
export function useStreamer(): {
  on: boolean;
  mask: (text: string, kind: string) => string;
} {
  const { streamer } = useServices();
  const on = useExternal(
    (l) => streamer.subscribe(l),
    () => streamer.get(),
  );
  return { on, mask: (text, kind) => streamer.mask(text, kind) };
}
