/**
 * The areas of the connection that live in this folder: names, chat,
 * presence, calls, the status hub, the community's own records, the domain
 * clients, and the profile cards' changes.
 */
import { Signal } from "../store";
import { defineArea } from "./area";
import { CallsStore } from "./calls";
import { ChatStore } from "./chat";
import {
  ActionsClient,
  AnalyticsClient,
  AutomationClient,
  CatalogClient,
  KnowledgeClient,
  PacksClient,
  PositionsClient,
  TrainingClient,
} from "./clients";
import { CommunityStore } from "./community";
import { HubStore } from "./hubStore";
import { NamesStore } from "./names";
import { PresenceStore } from "./presenceStore";

/** Member names as the server tells them; the session routes nothing to it. */
export const namesArea = defineArea({
  name: "names",
  create: ({ core }) => new NamesStore(core),
});

// Chat and presence change many times a second in a busy community: they
// tell only the views that draw them, never the whole connection.
export const chatArea = defineArea({
  name: "chat",
  create: (c) => c.add(new ChatStore(c.core, c.area(namesArea), c.quiet)),
});

export const presenceArea = defineArea({
  name: "presence",
  create: (c) => c.add(new PresenceStore(c.core, c.area(namesArea), c.quiet)),
});

// Calls tell the views that draw them and the whole connection's
// subscribers, but not the shell: its parts that show them follow the area.
export const callsArea = defineArea({
  name: "calls",
  create: (c) => c.add(new CallsStore(c.core, c.area(namesArea), c.quiet)),
});

export const hubArea = defineArea({
  name: "hub",
  create: (c) => c.add(new HubStore(c.core)),
});

export const communityArea = defineArea({
  name: "community",
  create: (c) => c.add(new CommunityStore(c.core)),
});

/** The quick actions of the dock's bar: loaded afresh with every session. */
export const quickActionsArea = defineArea({
  name: "quickActions",
  create: (c) => c.add(new ActionsClient(c.hooks)),
  open: (actions, phase) => {
    if (phase !== "load") return;
    actions.target = {};
    void actions.load();
  },
});

export const knowledgeArea = defineArea({
  name: "knowledge",
  create: (c) => c.add(new KnowledgeClient(c.hooks)),
});

export const trainingArea = defineArea({
  name: "training",
  create: (c) => c.add(new TrainingClient(c.hooks)),
});

export const analyticsArea = defineArea({
  name: "analytics",
  create: (c) => c.add(new AnalyticsClient(c.hooks)),
});

export const packsArea = defineArea({
  name: "packs",
  create: (c) => c.add(new PacksClient(c.hooks)),
});

export const automationArea = defineArea({
  name: "automation",
  create: (c) => c.add(new AutomationClient(c.hooks)),
});

export const catalogArea = defineArea({
  name: "catalog",
  create: (c) => c.add(new CatalogClient(c.hooks)),
});

/** Members' published positions as the server pushes them. */
export const positionsArea = defineArea({
  name: "positions",
  create: (c) => c.add(new PositionsClient(c.hooks)),
});

export const actionsArea = defineArea({
  name: "actions",
  create: (c) => c.add(new ActionsClient(c.hooks)),
});

/** The accounts whose profile card changed. */
export const profileCardsArea = defineArea({
  name: "profileCards",
  create: () => new Signal<string>(),
  events: (cards) => ({
    profileCardChanged: (p) => {
      if (typeof p.accountId === "string") cards.emit(p.accountId);
    },
  }),
});
