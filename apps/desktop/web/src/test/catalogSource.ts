/** The catalogue as the pages take it, from a member signed in to the test server. */
import type { Member } from "./orgServer";

export const catalogSource = (me: Member) => ({
  client: me.connection.catalog,
  online: true,
  subscribe: (l: () => void) => me.connection.subscribe(l),
});
