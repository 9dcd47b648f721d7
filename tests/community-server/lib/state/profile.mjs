// Each account's operational profile, made on first read: the callsign is the
// display name, the rest empty. `updatedAt` changes on every save, so it
// serves as the marker a client compares against.
const FIELDS = [
  "callsign",
  "preferredRole",
  "handle",
  "bio",
  "visibility",
  "avatarImage",
  "bannerImage",
  "accentColor",
  "voiceLine",
  "voiceLineName",
  "declaredFleet",
  "preferredAssetId",
  "preferredLoadout",
];
export const PROFILE_FIELDS = FIELDS;

export function profileOf(store, account) {
  store.profiles ??= new Map();
  if (!store.profiles.has(account.id)) {
    const profile = { accountId: account.id, updatedAt: "" };
    for (const f of FIELDS) profile[f] = "";
    profile.callsign = account.displayName;
    profile.visibility = "org";
    profile.updatedAt = stamp(store);
    store.profiles.set(account.id, profile);
  }
  return store.profiles.get(account.id);
}

// A time that never repeats, even for two saves within one millisecond.
export function stamp(store) {
  const now = Date.now();
  store.lastStamp = Math.max(now, (store.lastStamp ?? 0) + 1);
  return new Date(store.lastStamp).toISOString();
}
