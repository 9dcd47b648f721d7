// Seeds for the community shell's tests: who is in which voice channel's
// call, and members' operational profiles.
import { callsOf } from "./calls.mjs";
import { profileOf } from "./profile.mjs";
import { accountById } from "./store.mjs";

// `calls {channelId: [{userId, muted?, joinedAt?}]}`, `profiles [{accountId, …}]`.
export function seedCommunity(store, data) {
  for (const [channelId, people] of Object.entries(data.calls ?? {})) {
    callsOf(store).set(
      channelId,
      people.map((p) => ({
        muted: false,
        screenSharing: false,
        joinedAt: new Date().toISOString(),
        ...p,
      })),
    );
  }
  for (const p of data.profiles ?? []) {
    const account = accountById(store, p.accountId);
    if (account) Object.assign(profileOf(store, account), p);
  }
}
