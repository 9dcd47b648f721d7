import { useMemo, useRef, useState } from "react";
import type { OpsClient } from "../../base/ops/client";
import { rosterGroups, unitTree } from "../../base/ops/page";
import {
  ROSTER_CADENCE_SECONDS,
  participantStatus,
  reportFreshness,
} from "../../base/ops/rules";
import type { Operation } from "../../base/ops/snapshot";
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
  const { t, locale } = useI18n();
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
  const tree = unitTree(units);
  const requests = ops.requestsOf(op.id);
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
          <summary ref={win.measure(keys[starts[at]!]!)}>
            <strong>{g.unit ? g.unit.name : t("ops.roster.unassigned")}</strong>
            {g.unit && (
              <span className="cv-chip">
                {t(`ops.units.kind.${g.unit.kind}`)}
              </span>
            )}
            <span className="cv-muted">
              {t("ops.roster.present", { present: g.present, total: g.total })}
            </span>
          </summary>
          <ul>
            {win.pieces(starts[at]! + 1, starts[at + 1]!).map((piece) => {
              if ("gap" in piece)
                return <GapItem key={piece.key} height={piece.gap} />;
              const place = piece.row - starts[at]! - 1;
              const p = g.members[place]!;
              const key = keys[piece.row]!;
              const fresh = reportFreshness(
                p.stateChangedAt || p.updatedAt,
                now,
                ROSTER_CADENCE_SECONDS,
              );
              const lead = g.unit !== null && g.unit.leaderId === p.accountId;
              return (
                <li
                  key={p.accountId}
                  ref={win.measure(key)}
                  className="cv-ops-member"
                  data-testid="roster-member"
                  data-account-id={p.accountId}
                  data-window-key={key}
                  tabIndex={win.walk.tabIndex(key)}
                  aria-setsize={g.members.length}
                  aria-posinset={place + 1}
                >
                  <span
                    className={`cv-ops-dot cv-ops-dot-${fresh}`}
                    title={t(`ops.roster.freshness.${fresh}`)}
                    role="img"
                    aria-label={t(`ops.roster.freshness.${fresh}`)}
                  />
                  <span className="cv-ops-member-name">
                    {lead && <span title={t("ops.roster.leader")}>★ </span>}
                    {[
                      p.callsign || nameOf(p.accountId),
                      p.currentAssetLabel,
                      p.role,
                    ]
                      .filter(Boolean)
                      .join(" · ")}
                  </span>
                  {!p.checkedInAt && p.rsvp !== "no" && (
                    <span className="cv-chip">
                      {t(`ops.me.rsvp.${p.rsvp}`)}
                    </span>
                  )}
                  <span
                    className="cv-chip cv-chip-phrase"
                    data-state={p.operationalState}
                    title={t(`ops.roster.source.${p.stateSource}`)}
                    data-testid="roster-state"
                  >
                    {STATE_ICON[p.operationalState] ?? "○"}{" "}
                    {t(`ops.participant.${participantStatus(p, requests)}`)}
                  </span>
                  {leadership && (
                    <span className="cv-ops-member-tools">
                      <Select
                        className="gu-input"
                        aria-label={t("ops.roster.moveTo")}
                        value={
                          units.some((u) => u.id === p.unitId) ? p.unitId : ""
                        }
                        disabled={runner.busy}
                        onChange={(v) =>
                          runner.run(() =>
                            ops.write("ops.participation.set", {
                              operationId: op.id,
                              accountId: p.accountId,
                              unitId: v,
                            }),
                          )
                        }
                      >
                        <option value="">{t("ops.me.unassigned")}</option>
                        {tree.map(({ unit, depth }) => (
                          <option key={unit.id} value={unit.id}>
                            {"\u00a0\u00a0".repeat(depth)}
                            {unit.name}
                          </option>
                        ))}
                      </Select>
                      {editingRole === p.accountId ? (
                        <input
                          className="gu-input"
                          aria-label={t("ops.roster.setRole")}
                          maxLength={60}
                          defaultValue={p.role}
                          autoFocus
                          data-testid="roster-role"
                          onBlur={() => setEditingRole(null)}
                          onKeyDown={(e) => {
                            if (e.key === "Escape") setEditingRole(null);
                            if (e.key !== "Enter") return;
                            const role = e.currentTarget.value.trim();
                            setEditingRole(null);
                            runner.run(() =>
                              ops.write("ops.participation.set", {
                                operationId: op.id,
                                accountId: p.accountId,
                                role,
                              }),
                            );
                          }}
                        />
                      ) : (
                        <Button
                          variant="ghost"
                          disabled={runner.busy}
                          onClick={() => setEditingRole(p.accountId)}
                        >
                          {t("ops.roster.setRole")}
                        </Button>
                      )}
                      <IconButton
                        label={t("ops.roster.remove")}
                        disabled={runner.busy}
                        onClick={() =>
                          runner.run(() =>
                            ops.write("ops.participation.remove", {
                              operationId: op.id,
                              accountId: p.accountId,
                            }),
                          )
                        }
                      >
                        ×
                      </IconButton>
                    </span>
                  )}
                </li>
              );
            })}
          </ul>
        </details>
      ))}
    </div>
  );
}
