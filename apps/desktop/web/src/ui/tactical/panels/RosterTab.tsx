import { labelOf } from "../../../base/i18n/label";
/**
 * The board's Roster tab: the operation linked to the board with its open
 * requests, unit tree and missions under way. Hovering a member shows their
 * card; pressing them opens the detail with nets, profile, qualifications
 * and hangar. Without a linked operation, a manager can link one here.
 */
import { createContext, useContext, useEffect, useState } from "react";
import type { OpsClient } from "../../../base/ops/client";
import {
  type Roles,
  mayCommand,
  rosterGroups,
  unitTree,
} from "../../../base/ops/page";
import { opsErrorSentence, participantStatus } from "../../../base/ops/rules";
import type {
  Operation,
  OpsSnapshot,
  Participation,
  Unit,
} from "../../../base/ops/snapshot";
import { isObject } from "../../../base/records";
import {
  type OwnedAsset,
  assetLabel,
  assetsFrom,
} from "../../../base/serverProfile/hangar";
import {
  activeMissions,
  lastReport,
  linkableOperations,
  linkedOperation,
  memberFreshness,
  memberNets,
  openRequests,
  requestNextStatus,
  resourceLine,
} from "../../../base/tactical/mission/roster";
import { useI18n } from "../../context";
import { Button, ErrorText, IconButton, Muted } from "../../kit/basics";
import { Avatar } from "../../kit/identity";
import { Select } from "../../kit/Select";
import { STATE_ICON, STATUS_ICON } from "../../ops/icons";
import { type PanelProps, hhmm, useNow } from "./shared";
import "./roster.css";
import { useExternal } from "../../kit/store";

/** What the Roster tab reads and writes through: the connection's operations. */
export interface RosterSource {
  ops: OpsClient;
  subscribe(listener: () => void): () => void;
  roles: Roles;
  online: boolean;
  openOperations(): void;
  openChannel(channelId: string): void;
}

export const RosterSourceContext = createContext<RosterSource | null>(null);

const text = (v: unknown) => (typeof v === "string" ? v : "");

type Run = (call: () => Promise<unknown>) => void;

export function RosterTab({
  snapshot,
  clock,
  nameOf,
}: Pick<PanelProps, "snapshot" | "clock" | "nameOf">) {
  const source = useContext(RosterSourceContext);
  const { t } = useI18n();
  if (!source) return <Muted>{t("tac.roster.noOperation")}</Muted>;
  return (
    <Roster
      source={source}
      boardId={snapshot.boardId}
      clock={clock}
      nameOf={nameOf}
    />
  );
}

function Roster({
  source,
  boardId,
  clock,
  nameOf,
}: {
  source: RosterSource;
  boardId: string;
  clock: PanelProps["clock"];
  nameOf(id: string): string;
}) {
  const { t } = useI18n();
  const { ops, roles, online } = source;
  const data = useExternal(source.subscribe, () => ops.data);
  const now = useNow(clock, 30_000, true);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [detail, setDetail] = useState<string | null>(null);
  const run: Run = (call) => {
    setBusy(true);
    setError(null);
    call()
      .catch((e: unknown) => setError(opsErrorSentence(e, t)))
      .finally(() => setBusy(false));
  };
  const op = linkedOperation(data.operations, boardId);
  const link = (operationId: string, board: string) =>
    run(() =>
      ops.write("ops.operation.update", {
        id: operationId,
        tacticalBoardId: board,
      }),
    );
  const closed = busy || !online;
  if (!op)
    return (
      <div className="cv-tac-roster" data-testid="tac-roster">
        <Muted>{t("tac.roster.noOperation")}</Muted>
        <LinkForm
          choices={linkableOperations(data.operations, (o) =>
            mayCommand(roles, o),
          )}
          disabled={closed}
          onLink={(id) => link(id, boardId)}
        />
        <ErrorText testId="tac-roster-error">{error}</ErrorText>
      </div>
    );
  const participations = data.participations.filter(
    (p) => p.operationId === op.id,
  );
  const member = detail
    ? participations.find((p) => p.accountId === detail)
    : undefined;
  return (
    <div className="cv-tac-roster" data-testid="tac-roster">
      <div className="cv-tac-roster-head">
        <h3 className="cv-tac-grow" data-testid="tac-roster-operation">
          {op.name}
        </h3>
        <span className="cv-chip" data-status={op.status}>
          {STATUS_ICON[op.status] ?? ""} {labelOf(t, "ops.status.", op.status)}
        </span>
        <IconButton
          label={t("tac.roster.openOperations")}
          onClick={source.openOperations}
        >
          ↗
        </IconButton>
        {mayCommand(roles, op) && (
          <IconButton
            label={t("tac.roster.unlink")}
            testId="tac-roster-unlink"
            disabled={closed}
            onClick={() => link(op.id, "")}
          >
            ⨯
          </IconButton>
        )}
      </div>
      {member ? (
        <MemberDetail
          source={source}
          data={data}
          op={op}
          p={member}
          now={now}
          nameOf={nameOf}
          onBack={() => setDetail(null)}
        />
      ) : (
        <>
          <Requests
            ops={ops}
            data={data}
            op={op}
            selfId={roles.selfId}
            disabled={closed}
            run={run}
            nameOf={nameOf}
          />
          <Tree
            data={data}
            op={op}
            participations={participations}
            now={now}
            nameOf={nameOf}
            onOpen={setDetail}
          />
          <Missions data={data} op={op} />
        </>
      )}
      <ErrorText testId="tac-roster-error">{error}</ErrorText>
    </div>
  );
}

function LinkForm({
  choices,
  disabled,
  onLink,
}: {
  choices: Operation[];
  disabled: boolean;
  onLink(operationId: string): void;
}) {
  const { t } = useI18n();
  const [picked, setPicked] = useState("");
  if (choices.length === 0) return null;
  const chosen = choices.some((o) => o.id === picked) ? picked : choices[0].id;
  return (
    <div className="cv-tac-roster-link">
      <p>{t("tac.roster.linkPrompt")}</p>
      <div className="cv-tac-inline">
        <Select
          className="cv-tac-picker"
          aria-label={t("tac.roster.pickOperation")}
          data-testid="tac-roster-pick"
          value={chosen}
          onChange={setPicked}
        >
          {choices.map((o) => (
            <option key={o.id} value={o.id}>
              {o.name} · {labelOf(t, "ops.status.", o.status)}
            </option>
          ))}
        </Select>
        <Button
          variant="primary"
          testId="tac-roster-link"
          disabled={disabled}
          onClick={() => onLink(chosen)}
        >
          {t("tac.roster.link")}
        </Button>
      </div>
    </div>
  );
}

function Requests({
  ops,
  data,
  op,
  selfId,
  disabled,
  run,
  nameOf,
}: {
  ops: OpsClient;
  data: OpsSnapshot;
  op: Operation;
  selfId: string;
  disabled: boolean;
  run: Run;
  nameOf(id: string): string;
}) {
  const { t } = useI18n();
  const { shown, total } = openRequests(
    data.requests.filter((r) => r.operationId === op.id),
  );
  if (total === 0) return null;
  // Taking and resolving are the participants' own business, as on the operation's page.
  const participating = data.participations.some(
    (p) => p.operationId === op.id && p.accountId === selfId,
  );
  return (
    <section aria-labelledby="tac-roster-requests">
      <h4 id="tac-roster-requests" className="cv-tac-label">
        {t("tac.roster.requests")} · {total}
      </h4>
      <ul className="cv-tac-list">
        {shown.map((r) => {
          const kind = t(`ops.requests.kind.${r.kind}`);
          const next = requestNextStatus(r.status);
          const verb = next === "in_progress" ? "take" : "resolve";
          return (
            <li
              key={r.id}
              className="cv-tac-row-item"
              data-testid="tac-roster-request"
            >
              <strong>{kind}</strong>
              <span className="cv-tac-grow cv-muted">
                {nameOf(r.requesterId)} ·{" "}
                {t(`ops.requests.priority.${text(r.priority) || "normal"}`)}
              </span>
              {participating && (
                <Button
                  variant="ghost"
                  title={t(`ops.requests.${verb}`, {
                    kind: kind.toLowerCase(),
                  })}
                  disabled={disabled}
                  onClick={() =>
                    run(() =>
                      ops.write("ops.request.setStatus", {
                        id: r.id,
                        status: next,
                      }),
                    )
                  }
                >
                  {t(`ops.requests.${verb}.short`)}
                </Button>
              )}
            </li>
          );
        })}
      </ul>
      {total > shown.length && <Muted>+{total - shown.length}</Muted>}
    </section>
  );
}

function Tree({
  data,
  op,
  participations,
  now,
  nameOf,
  onOpen,
}: {
  data: OpsSnapshot;
  op: Operation;
  participations: Participation[];
  now: number;
  nameOf(id: string): string;
  onOpen(accountId: string): void;
}) {
  const { t, locale } = useI18n();
  const [shown, setShown] = useState<string | null>(null);
  if (participations.length === 0)
    return <Muted>{t("ops.roster.empty")}</Muted>;
  const units = data.units.filter((u) => u.operationId === op.id);
  const depth = new Map(unitTree(units).map((x) => [x.unit.id, x.depth]));
  return (
    <ul className="cv-tac-roster-tree" aria-label={t("tac.roster.title")}>
      {rosterGroups(units, participations, locale).map((g) => (
        <li
          key={g.unit?.id ?? ""}
          data-testid="tac-roster-unit"
          style={{
            paddingLeft: `${(g.unit ? (depth.get(g.unit.id) ?? 0) : 0) * 0.9}rem`,
          }}
        >
          <div className="cv-tac-row-item">
            <strong className="cv-tac-grow">
              {g.unit ? g.unit.name : t("ops.roster.unassigned")}
            </strong>
            {g.unit && g.unit.supportRadius > 0 && (
              <span className="cv-muted" title={t("ops.units.radius")}>
                ◎ {g.unit.supportRadius}
              </span>
            )}
            <span className="cv-muted">
              {g.present}/{g.total}
            </span>
          </div>
          <ul className="cv-tac-list">
            {g.members.map((p) => {
              const fresh = memberFreshness(p, now);
              const freshness = t(`ops.roster.freshness.${fresh}`);
              const cardId = `tac-card-${p.accountId}`;
              const open = shown === p.accountId;
              return (
                <li
                  key={p.accountId}
                  className="cv-tac-roster-member"
                  onMouseEnter={() => setShown(p.accountId)}
                  onMouseLeave={() => setShown(null)}
                >
                  <button
                    type="button"
                    className="cv-tac-roster-who"
                    data-testid="tac-roster-member"
                    data-account-id={p.accountId}
                    aria-describedby={open ? cardId : undefined}
                    onFocus={() => setShown(p.accountId)}
                    onBlur={() => setShown(null)}
                    onKeyDown={(e) => e.key === "Escape" && setShown(null)}
                    onClick={() => onOpen(p.accountId)}
                  >
                    <Avatar
                      id={p.accountId}
                      name={nameOf(p.accountId)}
                      size={20}
                    />
                    <span className="cv-tac-grow">
                      {p.callsign || nameOf(p.accountId)}
                    </span>
                    <span data-state={p.operationalState}>
                      {STATE_ICON[p.operationalState] ?? "○"}
                    </span>
                    <span
                      className={`cv-ops-dot cv-ops-dot-${fresh}`}
                      role="img"
                      aria-label={freshness}
                      title={freshness}
                    />
                  </button>
                  {open && (
                    <div
                      id={cardId}
                      role="tooltip"
                      className="cv-tac-roster-card"
                    >
                      <MemberCard data={data} op={op} p={p} now={now} />
                    </div>
                  )}
                </li>
              );
            })}
          </ul>
        </li>
      ))}
    </ul>
  );
}

function Missions({ data, op }: { data: OpsSnapshot; op: Operation }) {
  const { t, fmt } = useI18n();
  const missions = activeMissions(data.missions, op.id);
  if (missions.length === 0) return null;
  return (
    <section aria-labelledby="tac-roster-missions">
      <h4 id="tac-roster-missions" className="cv-tac-label">
        {t("tac.roster.missions")}
      </h4>
      <ul className="cv-tac-list">
        {missions.map((m) => (
          <li
            key={m.id}
            className="cv-tac-row-item"
            data-testid="tac-roster-mission"
          >
            <span className="cv-tac-grow">{m.title}</span>
            <progress
              className="cv-tac-progress"
              max={100}
              value={m.progress}
              aria-label={m.title}
            />
            <span>{fmt.percent(m.progress)}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}

/** The member's place in the operation, what they fly and how recent it all is. */
function MemberCard({
  data,
  op,
  p,
  now,
}: {
  data: OpsSnapshot;
  op: Operation;
  p: Participation;
  now: number;
}) {
  const { t } = useI18n();
  const unit: Unit | undefined = data.units.find(
    (u) => u.operationId === op.id && u.id === p.unitId,
  );
  const asset = p.currentAssetId
    ? data.eventAssets.find(
        (a) =>
          a.operationId === op.id &&
          (a.id === p.currentAssetId || a.ownedAssetId === p.currentAssetId),
      )
    : undefined;
  const requests = data.requests.filter((r) => r.operationId === op.id);
  const nets = memberNets(
    data.commsGroups.filter((g) => g.operationId === op.id),
    p.accountId,
  );
  const last = lastReport(p);
  const rows: [string, string][] = [
    [t("tac.card.unit"), unit?.name ?? t("ops.roster.unassigned")],
    [t("tac.card.role"), p.role || "—"],
    [
      t("tac.card.asset"),
      p.currentAssetLabel
        ? p.currentAssetLabel +
          (p.crewStation ? ` · ${t("tac.card.station")} ${p.crewStation}` : "")
        : t("tac.card.noAsset"),
    ],
  ];
  if (text(asset?.loadout)) rows.push([t("tac.card.loadout"), asset!.loadout]);
  rows.push(
    [
      t("tac.card.status"),
      `${STATE_ICON[p.operationalState] ?? "○"} ${t(`ops.participant.${participantStatus(p, requests)}`)}`,
    ],
    [t("tac.card.resources"), resourceLine(p)],
    [t("tac.card.location"), p.location || "—"],
    [
      t("tac.card.comms"),
      nets.length > 0
        ? nets.map((n) => n.name).join(", ")
        : t("tac.card.noComms"),
    ],
    [
      t("tac.card.data"),
      t("tac.card.dataLine", {
        source: t(`ops.roster.source.${p.stateSource || "player"}`, {
          adapter: "",
        }),
        freshness: t(`ops.roster.freshness.${memberFreshness(p, now)}`),
        when: last ? hhmm(last) : t("tac.card.never"),
      }),
    ],
  );
  return <Rows rows={rows} testId="tac-member-card" />;
}

function Rows({ rows, testId }: { rows: [string, string][]; testId?: string }) {
  if (rows.length === 0) return null;
  return (
    <dl className="cv-tac-card" data-testid={testId}>
      {rows.map(([label, value]) => (
        <div key={label}>
          <dt>{label}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

function MemberDetail({
  source,
  data,
  op,
  p,
  now,
  nameOf,
  onBack,
}: {
  source: RosterSource;
  data: OpsSnapshot;
  op: Operation;
  p: Participation;
  now: number;
  nameOf(id: string): string;
  onBack(): void;
}) {
  const { t } = useI18n();
  const { ops } = source;
  const id = p.accountId;
  const [profile, setProfile] = useState<Record<string, unknown> | null>();
  const [hangar, setHangar] = useState<OwnedAsset[]>();
  // Both are read afresh each time a member is opened; a failed read shows
  // as nothing to show rather than as an error over the roster.
  useEffect(() => {
    let live = true;
    setProfile(undefined);
    setHangar(undefined);
    ops.write("ops.profile.get", { accountId: id }).then(
      (v) => live && setProfile(isObject(v) ? v : null),
      () => live && setProfile(null),
    );
    ops.write("ops.hangar.list", { accountId: id }).then(
      (v) => live && setHangar(assetsFrom(v)),
      () => live && setHangar([]),
    );
    return () => {
      live = false;
    };
  }, [ops, id]);
  const nets = memberNets(
    data.commsGroups.filter((g) => g.operationId === op.id),
    id,
  ).filter((g) => g.channelId);
  const qualifications = data.memberQualifications.filter(
    (q) => q.accountId === id,
  );
  const profileRows: [string, string][] = profile
    ? [
        [t("tac.detail.preferredRole"), text(profile.preferredRole)],
        [t("tac.detail.handle"), text(profile.handle)],
      ]
    : [];
  return (
    <div className="cv-tac-roster-detail" data-testid="tac-member-detail">
      <Button variant="ghost" testId="tac-roster-back" onClick={onBack}>
        ← {t("tac.roster.back")}
      </Button>
      <div className="cv-tac-row-item">
        <Avatar
          id={id}
          name={nameOf(id)}
          image={text(profile?.avatarImage) || null}
          size={40}
        />
        <div className="cv-tac-grow">
          <strong>{nameOf(id)}</strong>
          {p.callsign && p.callsign !== nameOf(id) && (
            <div className="cv-muted">{p.callsign}</div>
          )}
        </div>
      </div>
      <h4 className="cv-tac-label">{t("tac.detail.participation")}</h4>
      <MemberCard data={data} op={op} p={p} now={now} />
      {nets.length > 0 && (
        <div className="cv-tac-inline">
          {nets.map((g) => (
            <Button
              key={g.id}
              variant="ghost"
              onClick={() => source.openChannel(g.channelId)}
            >
              ♪ {g.name}
            </Button>
          ))}
        </div>
      )}
      <h4 className="cv-tac-label">{t("tac.detail.profile")}</h4>
      {profile === undefined ? (
        <Muted>{t("common.loading")}</Muted>
      ) : (
        <>
          <Rows rows={profileRows.filter(([, v]) => v)} />
          {text(profile?.bio) && (
            <p className="cv-tac-bio">{text(profile?.bio)}</p>
          )}
        </>
      )}
      <h4 className="cv-tac-label">{t("tac.detail.qualifications")}</h4>
      {qualifications.length === 0 ? (
        <Muted>{t("profile.ops.noQualifications")}</Muted>
      ) : (
        <ul className="cv-tac-list" data-testid="tac-detail-qualifications">
          {qualifications.map((q, i) => {
            const def = data.qualifications.find(
              (d) => d.id === q.qualificationId,
            );
            return (
              <li key={i}>✓ {text(def?.name) || text(q.qualificationId)}</li>
            );
          })}
        </ul>
      )}
      <h4 className="cv-tac-label">{t("tac.detail.hangar")}</h4>
      {hangar === undefined ? (
        <Muted>{t("common.loading")}</Muted>
      ) : hangar.length === 0 ? (
        <Muted>{t("tac.detail.hangarHidden")}</Muted>
      ) : (
        <ul className="cv-tac-list" data-testid="tac-detail-hangar">
          {hangar.map((a) => (
            <li key={a.id} className="cv-tac-row-item">
              <span className="cv-tac-grow">{assetLabel(a)}</span>
              <span className="cv-chip">
                {t(`profile.hangar.status.${a.status}`)}
              </span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
