/** A member's shared position in an operation, as the server lists it. */
import { isObject, shape } from "../records";

/** A row needs a text account id; a field of the wrong kind is left out. */
export const parsePositionRow = shape(
  {
    accountId: "text",
    operationId: "text?",
    unitId: "text?",
    callsign: "text?",
    state: "text?",
    receivedAt: "num?",
    observation: (v) => (isObject(v) ? v : undefined),
  },
  "accountId",
);
