// The community a fresh server starts with: a name, two roles, one category
// with two channels, the operations sample and the small answers of the
// loads the pages make when a connection opens (the dock and setup are
// assembled from the data). No accounts: tests add them.
import { sampleSnapshot } from "./ops-records.mjs";

export function defaultSeed() {
  return {
    info: {
      name: "Test Wing",
      icon: "",
      iconImage: "",
      features: ["presenceActivity", "profilePrecondition"],
    },
    roles: [
      {
        id: "role-admin",
        name: "Admin",
        color: "#f85149",
        position: 0,
        capabilities: ["administrator"],
      },
      {
        id: "role-member",
        name: "Member",
        color: "#8b949e",
        position: 1,
        capabilities: ["chat.send"],
      },
    ],
    categories: [{ id: "cat-1", name: "General", position: 0 }],
    channels: [
      {
        id: "ch-general",
        name: "general",
        kind: "text",
        categoryId: "cat-1",
        position: 0,
        topic: "",
      },
      {
        id: "ch-ops",
        name: "ops",
        kind: "text",
        categoryId: "cat-1",
        position: 1,
        topic: "",
      },
    ],
    ops: sampleSnapshot(),
    loads: {
      "schedule.snapshot": {
        seq: 0,
        availability: [],
        series: [],
        occurrences: [],
        blackouts: [],
        waitlist: [],
        reminders: [],
      },
    },
  };
}
