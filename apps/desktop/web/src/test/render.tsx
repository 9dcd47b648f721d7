import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { CATALOGUES } from "../base/i18n/catalogues";
import { Translator } from "../base/i18n/translator";
import { StreamerFlag } from "../base/kit/streamer";
import { FakeHost } from "../platform/host/fake";
import { ServicesProvider } from "../ui/context";
import type { Env } from "../base/env";
import { testEnv } from "./env";

/** Renders a view with the page services a test controls. */
export function renderWithServices(
  ui: ReactNode,
  host = new FakeHost(),
  env: Env = testEnv(),
) {
  const translator = new Translator(CATALOGUES, {
    systemLanguages: env.languages,
    now: () => env.clock.now(),
  });
  const streamer = new StreamerFlag();
  const services = { host, env, translator, streamer };
  return {
    ...render(<ServicesProvider value={services}>{ui}</ServicesProvider>),
    services,
  };
}
