/** Who is in a voice call, as the server lists it. */
import { shape } from "../records";

/** A participant needs a text user id; flags of the wrong kind are off. */
export const parseParticipant = shape(
  {
    userId: "text",
    muted: "bool",
    screenSharing: "bool",
    streaming: "bool",
    joinedAt: "text?",
  },
  "userId",
);
