import { onDemand } from "../kit/onDemand";
import type { Screen } from "../screen";

const CalendarSection = onDemand(
  () => import("./CalendarSection"),
  "CalendarSection",
);

export const calendarScreen: Screen = {
  section: "calendar",
  modes: { standard: 3, operations: 4, command: 3, admin: 7 },
  everyday: true,
  fullWidth: true,
  render: (c) => <CalendarSection shell={c.shell} host={c.host} />,
};
