import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { CATALOGUES } from "../base/i18n/catalogues";
import { Translator } from "../base/i18n/translator";
import { StreamerFlag } from "../base/kit/streamer";
import { FakeHost } from "../platform/host/fake";
import { ServicesProvider } from "../ui/context";
import type { Env } from "../base/env";
import { testEnv } from "./env";

/** The page services a test controls. */
export function testServices(host = new FakeHost(), env: Env = testEnv()) {
  const translator = new Translator(CATALOGUES, {
    systemLanguages: env.languages,
    now: () => env.clock.now(),
  });
  return { host, env, translator, streamer: new StreamerFlag() };
}

/** Wraps what a hook test renders in the page services. */
export function withServices(services = testServices()) {
  return function Wrapper({ children }: { children: ReactNode }) {
    return <ServicesProvider value={services}>{children}</ServicesProvider>;
  };
}

/** Renders a view with the page services a test controls. */
export function renderWithServices(
  ui: ReactNode,
  host = new FakeHost(),
  env: Env = testEnv(),
) {
  const services = testServices(host, env);
  return {
    ...render(<ServicesProvider value={services}>{ui}</ServicesProvider>),
    services,
  };
}
