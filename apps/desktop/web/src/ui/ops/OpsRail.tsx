import { labelOf } from "../../base/i18n/label";
import { useEffect, useReducer, useState } from "react";
import type { KeyValueStore } from "../../base/env";
import {
  type DockOperation,
  type RailTarget,
  clockEvery,
  railShortcuts,
  railTime,
  readRailPrefs,
  shownOperation,
  storeCollapsed,
  storePinned,
  userLine,
} from "../../base/ops/rail";
import type { CommsGroup } from "../../base/ops/snapshot";
import { useI18n } from "../context";
import { Select } from "../kit/Select";
import { RailActions } from "./RailActions";

export interface OpsRailProps {
  active: DockOperation[];
  /** The comms groups of an operation, from the operations snapshot. */
  groupsOf(operationId: string): CommsGroup[];
  briefingsOf(operationId: string): number;
  section: string;
  performance: boolean;
  storage: KeyValueStore;
  /** A fixed time for tests; the clock does not tick then. */
  fixedNow?: number;
  onTarget(operationId: string, target: RailTarget): void;
}

/** The one-line bar of the operation running now, under the header. */
export function OpsRail(p: OpsRailProps) {
  const { t } = useI18n();
  const [prefs, setPrefs] = useState(() => readRailPrefs(p.storage));
  const op = shownOperation(p.active, prefs.pinned);
  const [, tick] = useReducer((n: number) => n + 1, 0);
  const every = op
    ? clockEvery(op.status, p.performance, p.fixedNow !== undefined)
    : null;
  useEffect(() => {
    if (every === null) return;
    const timer = setInterval(tick, every);
    return () => clearInterval(timer);
  }, [every]);
  if (!op) return null;
  const now = p.fixedNow ?? Date.now();
  const time = railTime(op, now);
  const collapsed = prefs.collapsed;
  const shortcuts = collapsed
    ? []
    : railShortcuts(
        op,
        {
          section: p.section,
          performance: p.performance,
          briefings: p.briefingsOf(op.operationId),
          groups: p.groupsOf(op.operationId),
        },
        t,
      );

  return (
    <section
      className="cv-rail"
      aria-label={t("rail.label")}
      data-testid="ops-rail"
    >
      <button
        type="button"
        className="cv-rail-toggle"
        aria-expanded={!collapsed}
        aria-label={collapsed ? t("rail.expand") : t("rail.collapse")}
        title={collapsed ? t("rail.expand") : t("rail.collapse")}
        data-testid="rail-toggle"
        onClick={() => {
          storeCollapsed(p.storage, !collapsed);
          setPrefs({ ...prefs, collapsed: !collapsed });
        }}
      >
        {collapsed ? "▸" : "▾"}
      </button>
      {p.active.length > 1 ? (
        <Select
          className="gu-input cv-rail-switch"
          aria-label={t("rail.switch")}
          value={op.operationId}
          data-testid="rail-switch"
          onChange={(v) => {
            storePinned(p.storage, v);
            setPrefs({ ...prefs, pinned: v });
          }}
        >
          {p.active.map((o) => (
            <option key={o.operationId} value={o.operationId}>
              {o.name}
            </option>
          ))}
        </Select>
      ) : (
        <strong className="cv-rail-name" data-testid="rail-name">
          {op.name}
        </strong>
      )}
      <span className="cv-rail-status" data-status={op.status}>
        {labelOf(t, "ops.status.", op.status)}
      </span>
      {time && (
        <span className="cv-rail-time" data-testid="rail-time">
          {t(time.key, { time: time.time })}
        </span>
      )}
      {!collapsed && (
        <>
          <span className="cv-muted cv-rail-line" data-testid="rail-line">
            {userLine(op, t)}
          </span>
          <RailActions
            shortcuts={shortcuts}
            onSelect={(s) => p.onTarget(op.operationId, s.target)}
          />
        </>
      )}
    </section>
  );
}
