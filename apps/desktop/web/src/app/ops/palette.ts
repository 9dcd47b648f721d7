import { labelOf } from "../../base/i18n/label";
import type { OpsSnapshot } from "../../base/ops/snapshot";
import {
  type PaletteAction,
  registerProvider,
  wordOf,
} from "../../base/palette/registry";
import {
  type SearchCandidate,
  registerSearchSource,
} from "../../base/palette/search";
import type { DockHost } from "../dock/actions";

const text = (v: unknown) => (typeof v === "string" ? v : "");
const CLOSED = new Set(["archived", "cancelled", "aborted"]);
const LOG_TABS = [
  "requests",
  "approvals",
  "transfers",
  "inventory",
  "operations",
];

/** "2026-12-13 20:00Z" from an ISO time; empty when there is none. */
const utc = (iso: string) =>
  /^\d{4}-\d\d-\d\dT\d\d:\d\d/.test(iso)
    ? `${iso.slice(0, 10)} ${iso.slice(11, 16)}Z`
    : "";

/**
 * The operations snapshot in the palette: the "ops" actions and the search
 * sources for operations, units, orders, requests and missions. Returns the
 * function that removes them.
 */
export function registerOpsPalette(
  snapshot: () => OpsSnapshot | null,
  host: () => DockHost,
): () => void {
  const ops = () => snapshot()?.operations ?? [];
  const opName = (id: string) => ops().find((o) => o.id === id)?.name ?? "";
  const offs = [
    registerProvider({
      key: "ops",
      provide: ({ t, online }) => {
        const s = snapshot();
        if (!online || !s) return [];
        const actions: PaletteAction[] = [];
        for (const o of s.operations)
          if (!CLOSED.has(o.status))
            actions.push({
              id: `ops:open-${o.id}`,
              group: "ops",
              label: t("actions.openOperation", { name: o.name }),
              hint: labelOf(t, "ops.status.", o.status),
              run: () => host().openOperation(o.id, "roster"),
            });
        for (const m of s.missions) {
          const id = text(m.id);
          actions.push({
            id: `ops:mission-${id}`,
            group: "ops",
            label: t("actions.openMission", { title: text(m.title) }),
            hint: t(`missions.status.${text(m.status)}`),
            run: () => {
              const h = host();
              if (h.openMission) h.openMission(id);
              else h.navigate("missions");
            },
          });
        }
        actions.push({
          id: "ops:plan",
          group: "ops",
          label: t("actions.planOperation"),
          capability: "manageOperations",
          run: () => host().navigate("operations"),
        });
        for (const tab of LOG_TABS)
          actions.push({
            id: `ops:logistics-${tab}`,
            group: "ops",
            label: t("actions.logisticsTab", { tab: t(`log.tab.${tab}`) }),
            run: () => {
              const h = host();
              if (h.openLogistics) h.openLogistics(tab, "");
              else h.navigate("logistics");
            },
          });
        return actions;
      },
    }),
    registerSearchSource("operation", (t) => {
      const s = snapshot();
      if (!s) return [];
      return s.operations
        .filter((o) => o.status !== "archived")
        .map((o): SearchCandidate => ({
          id: `operation:${o.id}`,
          kind: "operation",
          title: o.name,
          subtitle: [
            labelOf(t, "ops.status.", o.status),
            o.kind,
            utc(o.scheduledAt),
          ]
            .filter(Boolean)
            .join(" · "),
          freshness: t("search.freshness.seq", { seq: s.seq }),
          action: {
            kind: "openSection",
            section: "operations",
            id: o.id,
            tab: "roster",
          },
          texts: [o.name, o.kind, o.description],
        }));
    }),
    registerSearchSource("unit", (t) =>
      (snapshot()?.units ?? []).map((u): SearchCandidate => ({
        id: `unit:${u.id}`,
        kind: "unit",
        title: u.name,
        subtitle: `${t(`ops.units.kind.${u.kind}`)} · ${opName(u.operationId)}`,
        freshness: "",
        action: {
          kind: "openSection",
          section: "operations",
          id: u.operationId,
          tab: "units",
        },
        texts: [u.name, u.kind],
      })),
    ),
    registerSearchSource("order", (t) =>
      (snapshot()?.orders ?? [])
        .filter((o) => text(o.status) === "issued")
        .map((o): SearchCandidate => ({
          id: `order:${text(o.id)}`,
          kind: "order",
          title: text(o.text),
          subtitle: `${t(`ops.orders.priority.${text(o.priority)}`)} · ${opName(text(o.operationId))}`,
          freshness: "",
          action: {
            kind: "openSection",
            section: "operations",
            id: text(o.operationId),
            tab: "orders",
          },
          texts: [text(o.text), text(o.kind)],
        })),
    ),
    registerSearchSource("request", (t) =>
      (snapshot()?.requests ?? []).map((r): SearchCandidate => ({
        id: `request:${r.id}`,
        kind: "request",
        title: [t(`ops.requests.kind.${r.kind}`), text(r.location)]
          .filter(Boolean)
          .join(" · "),
        subtitle: `${wordOf(t, "ops.requests.status", r.status)} · ${opName(r.operationId)}`,
        freshness: "",
        action: {
          kind: "openSection",
          section: "operations",
          id: r.operationId,
          tab: "requests",
        },
        texts: [r.kind, text(r.location), text(r.note)],
      })),
    ),
    registerSearchSource("mission", (t) =>
      (snapshot()?.missions ?? []).map((m): SearchCandidate => ({
        id: `mission:${text(m.id)}`,
        kind: "mission",
        title: text(m.title),
        subtitle: [
          t(`missions.status.${text(m.status)}`),
          text(m.system),
          text(m.location),
        ]
          .filter(Boolean)
          .join(" · "),
        freshness: "",
        action: { kind: "openSection", section: "missions", id: text(m.id) },
        texts: [text(m.title), text(m.kind), text(m.system), text(m.location)],
      })),
    ),
  ];
  return () => offs.forEach((off) => off());
}
