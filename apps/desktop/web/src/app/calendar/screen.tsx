import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

const CalendarSection = onDemand(
  () => import("./CalendarSection"),
  "CalendarSection",
);

export const calendarScreens: Screen[] = [
  {
    section: "calendar",
    render: (c) => <CalendarSection shell={c.shell} host={c.host} />,
  },
];
