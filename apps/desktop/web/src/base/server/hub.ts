/** The status hub: module health and entities, changed one event at a time. */

export type Health = "operational" | "degraded" | "down" | "unknown";

export interface HubModule {
  module: string;
  entities: { id: string; [key: string]: unknown }[];
  metrics: unknown;
  health: Health;
  generatedAt: string;
}

export interface HubState {
  generatedAt: string;
  overall: Health;
  modules: HubModule[];
}

export type HubOp =
  | { type: "upsertEntity"; entity: { id: string; [key: string]: unknown } }
  | { type: "removeEntity"; id: string }
  | { type: "setMetrics"; metrics: unknown }
  | { type: "setHealth"; health: Health }
  | { type: string; [key: string]: unknown };

export interface HubEvent {
  seq: number;
  module: string;
  op: HubOp;
  at: string;
  [key: string]: unknown;
}

const RANK: Record<Health, number> = {
  operational: 0,
  unknown: 1,
  degraded: 2,
  down: 3,
};

export const HEALTH_LABELS: Record<Health, string> = {
  operational: "Operational",
  degraded: "Degraded",
  down: "Down",
  unknown: "Unknown",
};

export function healthColor(health: string): string {
  switch (health) {
    case "operational":
      return "var(--cv-success, #3fb950)";
    case "degraded":
      return "var(--cv-warning, #d29922)";
    case "down":
      return "var(--cv-danger, #f85149)";
    default:
      return "var(--cv-muted, #8b949e)";
  }
}

/** The worst health of all modules; "unknown" with none. */
export function overallHealth(modules: HubModule[]): Health {
  if (modules.length === 0) return "unknown";
  return modules.reduce<Health>(
    (worst, m) => ((RANK[m.health] ?? 1) > RANK[worst] ? m.health : worst),
    "operational",
  );
}

function applyOp(module: HubModule, op: HubOp, at: string): HubModule {
  switch (op.type) {
    case "upsertEntity": {
      const entity = (op as { entity: HubModule["entities"][number] }).entity;
      const at_ = module.entities.findIndex((e) => e.id === entity.id);
      const entities =
        at_ >= 0
          ? module.entities.map((e, i) => (i === at_ ? entity : e))
          : [...module.entities, entity];
      return { ...module, entities, generatedAt: at };
    }
    case "removeEntity": {
      const id = (op as { id: string }).id;
      return {
        ...module,
        entities: module.entities.filter((e) => e.id !== id),
        generatedAt: at,
      };
    }
    case "setMetrics":
      return {
        ...module,
        metrics: (op as { metrics: unknown }).metrics,
        generatedAt: at,
      };
    case "setHealth":
      return {
        ...module,
        health: (op as { health: Health }).health,
        generatedAt: at,
      };
    default:
      return module;
  }
}

/** The hub after one event: only the module the event names changes. */
export function reduceHub(state: HubState, event: HubEvent): HubState {
  const modules = state.modules.map((m) =>
    m.module === event.module ? applyOp(m, event.op, event.at) : m,
  );
  return { generatedAt: event.at, overall: overallHealth(modules), modules };
}
