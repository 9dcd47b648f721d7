import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

const SetupSection = onDemand(() => import("./SetupSection"), "SetupSection");

export const onboardingScreens: Screen[] = [
  {
    section: "onboarding",
    render: (c) => <SetupSection shell={c.shell} host={c.host} />,
  },
];
