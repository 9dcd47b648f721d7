import { memo, useMemo, useRef, useState } from "react";
import type { OpsClient } from "../../base/ops/client";
import { rosterGroups, unitTree } from "../../base/ops/page";
import {
  ROSTER_CADENCE_SECONDS,
  type Freshness,
  type ParticipantStatus,
  participantStatus,
  reportFreshness,
} from "../../base/ops/rules";
import type { Operation, Participation, Unit } from "../../base/ops/snapshot";
import { useI18n } from "../context";
import { Button, IconButton, Muted } from "../kit/basics";
import type { Runner } from "./runner";
import { STATE_ICON } from "./icons";
import { Select } from "../kit/Select";
import { useScrollParent, useWindowed } from "../kit/windowed";
import { GapItem } from "../kit/WindowedList";

interface RosterProps {
  ops: OpsClient;
  op: Operation;
  leadership: boolean;
  runner: Runner;
  nameOf(id: string): string;
  now: number;
}

export function RosterTab(props: RosterProps) {
  const { t } = useI18n();
  if (props.ops.participationsOf(props.op.id).length === 0)
    return <Muted>{t("ops.roster.empty")}</Muted>;
  // The list mounts with its rows, so its window finds the page's scroller.
  return <RosterList {...props} />;
}

function RosterList({ ops, op, leadership, runner, nameOf, now }: RosterProps) {
  const { locale } = useI18n();
  const [editingRole, setEditingRole] = useState<string | null>(null);
  const participations = ops.participationsOf(op.id);
  const units = ops.unitsOf(op.id);
  const groups = useMemo(
    () => rosterGroups(units, participations, locale),
    [units, participations, locale],
  );
  // Folded groups are the page's to know: their rows leave the window.
  const [folded, setFolded] = useState<ReadonlySet<string>>(new Set());
  const { keys, starts } = useMemo(() => {
    // One row list for every group: its heading, then its members if open.
    const keys: string[] = [];
    const starts: number[] = [];
    for (const g of groups) {
      const id = g.unit?.id ?? "";
      starts.push(keys.length);
      keys.push(`unit:${id}`);
      if (!folded.has(id))
        for (const p of g.members) keys.push(`member:${p.accountId}`);
    }
    starts.push(keys.length);
    return { keys, starts };
  }, [groups, folded]);
  const list = useRef<HTMLDivElement>(null);
  const scroller = useScrollParent(list);
  const win = useWindowed({
    keys,
    estimate: (i) => (keys[i]!.startsWith("unit:") ? 34 : 44),
    scroller,
    list,
    // Headings stay drawn: there is one per unit.
    keep: starts.slice(0, -1),
    walk: (i) => keys[i]!.startsWith("member:"),
  });
  const requests = ops.requestsOf(op.id);
  // What a leader's tools on every row share: the same object from event to
  // event, so a row is drawn again only when its own member changes.
  const opId = op.id;
  const tools = useMemo<RowTools | null>(
    () =>
      leadership
        ? {
            units,
            tree: unitTree(units),
            busy: runner.busy,
            write: (method, params) =>
              runner.run(() =>
                ops.write(method, { operationId: opId, ...params }),
              ),
            editRole: setEditingRole,
          }
        : null,
    // The runner is made again only when its busy flag or language changes.
    [leadership, units, runner, ops, opId],
  );
  return (
    <div
      className="cv-ops-roster"
      data-testid="ops-roster"
      ref={list}
      onFocus={win.walk.onFocus}
      onKeyDown={win.walk.onKeyDown}
    >
      {groups.map((g, at) => (
        <details
          key={g.unit?.id ?? ""}
          open={!folded.has(g.unit?.id ?? "")}
          onToggle={(e) => {
            const id = g.unit?.id ?? "";
            const open = e.currentTarget.open;
            setFolded((was) => {
              if (open !== was.has(id)) return was;
              const next = new Set(was);
              if (open) next.delete(id);
              else next.add(id);
              return next;
            });
          }}
          className="cv-ops-group"
          data-testid="roster-group"
        >
          <GroupHeading
            unit={g.unit}
            present={g.present}
            total={g.total}
            measure={win.measure(keys[starts[at]!]!)}
          />
          <ul>
            {win.pieces(starts[at]! + 1, starts[at + 1]!).map((piece) => {
              if ("gap" in piece)
                return <GapItem key={piece.key} height={piece.gap} />;
              const place = piece.row - starts[at]! - 1;
              const p = g.members[place]!;
              const key = keys[piece.row]!;
              return (
                <RosterMember
                  key={p.accountId}
                  p={p}
                  rowKey={key}
                  measure={win.measure(key)}
                  tabIndex={win.walk.tabIndex(key)}
                  size={g.members.length}
                  place={place + 1}
                  fresh={reportFreshness(
                    p.stateChangedAt || p.updatedAt,
                    now,
                    ROSTER_CADENCE_SECONDS,
                  )}
                  lead={g.unit !== null && g.unit.leaderId === p.accountId}
                  status={participantStatus(p, requests)}
                  name={p.callsign || nameOf(p.accountId)}
                  tools={tools}
                  editing={editingRole === p.accountId}
                />
              );
            })}
          </ul>
        </details>
      ))}
    </div>
  );
}

/** What a leader's tools on a roster row use. */
interface RowTools {
  units: readonly Unit[];
  tree: ReturnType<typeof unitTree>;
  busy: boolean;
  /** A participation write about this operation. */
  write(method: string, params: Record<string, unknown>): void;
  editRole(accountId: string | null): void;
}

/**
 * One member's roster row. Everything it shows comes in as its own props,
 * worked out by the list, so a change about one member draws that row only.
 */
const RosterMember = memo(function RosterMember({
  p,
  rowKey,
  measure,
  tabIndex,
  size,
  place,
  fresh,
  lead,
  status,
  name,
  tools,
  editing,
}: {
  p: Participation;
  rowKey: string;
  measure: (el: HTMLElement | null) => void;
  tabIndex: number;
  size: number;
  place: number;
  fresh: Freshness;
  lead: boolean;
  status: ParticipantStatus;
  name: string;
  tools: RowTools | null;
  editing: boolean;
}) {
  const { t } = useI18n();
  return (
    <li
      ref={measure}
      className="cv-ops-member"
      data-testid="roster-member"
      data-account-id={p.accountId}
      data-window-key={rowKey}
      tabIndex={tabIndex}
      aria-setsize={size}
      aria-posinset={place}
    >
      <span
        className={`cv-ops-dot cv-ops-dot-${fresh}`}
        title={t(`ops.roster.freshness.${fresh}`)}
        role="img"
        aria-label={t(`ops.roster.freshness.${fresh}`)}
      />
      <span className="cv-ops-member-name">
        {lead && <span title={t("ops.roster.leader")}>★ </span>}
        {[name, p.currentAssetLabel, p.role].filter(Boolean).join(" · ")}
      </span>
      {!p.checkedInAt && p.rsvp !== "no" && (
        <span className="cv-chip">{t(`ops.me.rsvp.${p.rsvp}`)}</span>
      )}
      <span
        className="cv-chip cv-chip-phrase"
        data-state={p.operationalState}
        title={t(`ops.roster.source.${p.stateSource}`)}
        data-testid="roster-state"
      >
        {STATE_ICON[p.operationalState] ?? "○"} {t(`ops.participant.${status}`)}
      </span>
      {tools && (
        <span className="cv-ops-member-tools">
          <Select
            className="gu-input"
            aria-label={t("ops.roster.moveTo")}
            value={tools.units.some((u) => u.id === p.unitId) ? p.unitId : ""}
            disabled={tools.busy}
            onChange={(v) =>
              tools.write("ops.participation.set", {
                accountId: p.accountId,
                unitId: v,
              })
            }
          >
            <option value="">{t("ops.me.unassigned")}</option>
            {tools.tree.map(({ unit, depth }) => (
              <option key={unit.id} value={unit.id}>
                {"\u00a0\u00a0".repeat(depth)}
                {unit.name}
              </option>
            ))}
          </Select>
          {editing ? (
            <input
              className="gu-input"
              aria-label={t("ops.roster.setRole")}
              maxLength={60}
              defaultValue={p.role}
              autoFocus
              data-testid="roster-role"
              onBlur={() => tools.editRole(null)}
              onKeyDown={(e) => {
                if (e.key === "Escape") tools.editRole(null);
                if (e.key !== "Enter") return;
                const role = e.currentTarget.value.trim();
                tools.editRole(null);
                tools.write("ops.participation.set", {
                  accountId: p.accountId,
                  role,
                });
              }}
            />
          ) : (
            <Button
              variant="ghost"
              disabled={tools.busy}
              onClick={() => tools.editRole(p.accountId)}
            >
              {t("ops.roster.setRole")}
            </Button>
          )}
          <IconButton
            label={t("ops.roster.remove")}
            disabled={tools.busy}
            onClick={() =>
              tools.write("ops.participation.remove", {
                accountId: p.accountId,
              })
            }
          >
            ×
          </IconButton>
        </span>
      )}
    </li>
  );
});

/** A unit's heading in the roster: drawn again only when its own counts change. */
const GroupHeading = memo(function GroupHeading({
  unit,
  present,
  total,
  measure,
}: {
  unit: Unit | null;
  present: number;
  total: number;
  measure: (el: HTMLElement | null) => void;
}) {
  const { t } = useI18n();
  return (
    <summary ref={measure}>
      <strong>{unit ? unit.name : t("ops.roster.unassigned")}</strong>
      {unit && (
        <span className="cv-chip">{t(`ops.units.kind.${unit.kind}`)}</span>
      )}
      <span className="cv-muted">
        {t("ops.roster.present", { present, total })}
      </span>
    </summary>
  );
});
