import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

const SetupSection = onDemand(() => import("./SetupSection"), "SetupSection");

export const onboardingScreen: Screen = {
  section: "onboarding",
  everyday: true,
  render: (c) => <SetupSection shell={c.shell} host={c.host} />,
};
