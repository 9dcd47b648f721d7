import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { expect, it } from "vitest";
import { ServicesProvider } from "../../ui/context";
import { testServices } from "../../test/render";
import { fromModule, moduleOnDemand } from "./onDemand";

it("draws a view asked for while its module was on its way before whoever waited for the module goes on", async () => {
  let arrive = (_: { View: () => string }) => {};
  const code = moduleOnDemand(
    () => new Promise<{ View: () => string }>((r) => (arrive = r)),
  );
  const View = fromModule(code, "View");
  const mount = document.createElement("div");
  const root = createRoot(mount);
  flushSync(() =>
    root.render(
      <ServicesProvider value={testServices()}>
        <View />
      </ServicesProvider>,
    ),
  );
  expect(mount.textContent).not.toBe("arrived");
  const loading = code.load();
  arrive({ View: () => "arrived" });
  await loading;
  // A screen taken as soon as its module is in (the first screen kept for
  // the next start) shows the view, not the line that waited for it.
  flushSync(() => {});
  expect(mount.textContent).toBe("arrived");
  root.unmount();
});
