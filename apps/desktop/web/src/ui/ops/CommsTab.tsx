import { labelOf } from "../../base/i18n/label";
import { useState } from "react";
import type { OpsClient } from "../../base/ops/client";
import {
  type Roles,
  STARTER_ROOMS,
  isOpen,
  mayCommand,
  roomKindFor,
  roomName,
  visibleNets,
} from "../../base/ops/page";
import { stageIndex } from "../../base/ops/rules";
import type { Operation } from "../../base/ops/snapshot";
import { useI18n } from "../context";
import { Button, IconButton, Muted } from "../kit/basics";
import type { Runner } from "./runner";
import { Select } from "../kit/Select";

const LIFECYCLE_SHOWN = 12;

export function CommsTab({
  ops,
  op,
  roles,
  runner,
  nameOf,
  onOpenChannel,
  now,
}: {
  ops: OpsClient;
  op: Operation;
  roles: Roles;
  runner: Runner;
  nameOf(id: string): string;
  onOpenChannel(channelId: string): void;
  now: number;
}) {
  const { t, fmt } = useI18n();
  const command = mayCommand(roles, op);
  const open = isOpen(op);
  const participating = ops.participation(op.id, roles.selfId) !== undefined;
  const all = ops.commsGroupsOf(op.id);
  const units = ops.unitsOf(op.id);
  const shown = visibleNets(roles, op, all, participating);
  const templates = ops.data.roomTemplates.filter(
    (r) => r.operationId === op.id,
  );
  const lifecycle = ops.data.lifecycle
    .filter((e) => e.operationId === op.id)
    .slice(-LIFECYCLE_SHOWN)
    .reverse();
  const [name, setName] = useState("");
  const [channelKind, setChannelKind] = useState("voice");
  const [membership, setMembership] = useState("all");
  const [appearsAt, setAppearsAt] = useState("live");
  const [retention, setRetention] = useState("delete");

  return (
    <div className="cv-ops-comms" data-testid="ops-comms">
      <div className="cv-section-header">
        <h3>{t("ops.comms.title")}</h3>
        {command &&
          ["published", "staging", "live", "completing"].includes(
            op.status,
          ) && (
            <Button
              disabled={runner.busy}
              onClick={() =>
                runner.run(() =>
                  ops.write("ops.comms.recompile", { operationId: op.id }),
                )
              }
            >
              {t("ops.header.recompile")}
            </Button>
          )}
      </div>
      {all.length === 0 && (
        <Muted>
          {templates.length === 0
            ? t("ops.comms.empty")
            : t("ops.rooms.pending")}
        </Muted>
      )}
      <ul>
        {all.map((g) => {
          const visible = shown.includes(g);
          return (
            <li key={g.id} data-testid="comms-net">
              <span aria-hidden="true">
                {g.channelKind === "text" ? "#" : "♪"}
              </span>{" "}
              <strong>{g.name}</strong>{" "}
              <span className="cv-chip">{t(`ops.comms.kind.${g.kind}`)}</span>{" "}
              {g.source === "template" && (
                <span className="cv-chip">{t("ops.rooms.fromTemplate")}</span>
              )}{" "}
              {g.unitId && (
                <span className="cv-muted">
                  {units.find((u) => u.id === g.unitId)?.name ?? ""}{" "}
                </span>
              )}
              <span
                className="cv-muted"
                title={g.memberIds.map(nameOf).join(", ")}
              >
                {g.openToAll
                  ? t("ops.comms.openToAll")
                  : t("ops.comms.members", { count: g.memberIds.length })}
              </span>{" "}
              {g.autoJoin && (
                <span className="cv-chip">
                  {t(`ops.autoJoin.${g.autoJoin}`)}
                </span>
              )}{" "}
              <Button
                disabled={!visible || !g.channelId}
                title={visible ? undefined : t("ops.comms.locked")}
                onClick={() => onOpenChannel(g.channelId)}
              >
                {g.channelKind === "text"
                  ? t("ops.comms.open")
                  : t("ops.comms.join")}
              </Button>
            </li>
          );
        })}
      </ul>

      {command && open && (
        <div className="cv-ops-policy" data-testid="ops-start-policy">
          <label>
            <span>{t("ops.form.autoStart")}</span>
            <Select
              className="gu-input"
              value={op.autoStart}
              disabled={runner.busy || !op.scheduledAt}
              onChange={(v) =>
                runner.run(() =>
                  ops.write("ops.operation.update", {
                    id: op.id,
                    autoStart: v,
                  }),
                )
              }
            >
              <option value="">{t("ops.autoStart.off")}</option>
              <option value="staging">{t("ops.autoStart.staging")}</option>
              <option value="live">{t("ops.autoStart.live")}</option>
            </Select>
          </label>
          <label>
            <span>{t("ops.form.autoJoin")}</span>
            <Select
              className="gu-input"
              value={op.autoJoin || "prompt"}
              disabled={runner.busy}
              onChange={(v) =>
                runner.run(() =>
                  ops.write("ops.operation.update", {
                    id: op.id,
                    autoJoin: v,
                  }),
                )
              }
            >
              {["off", "prompt", "connect"].map((v) => (
                <option key={v} value={v}>
                  {t(`ops.autoJoin.${v}`)}
                </option>
              ))}
            </Select>
          </label>
          <p className="cv-muted">
            {op.scheduledAt
              ? t("ops.rooms.scheduleHint", {
                  when: fmt.dateTime(op.scheduledAt),
                })
              : t("ops.rooms.noSchedule")}
          </p>
        </div>
      )}

      <div className="cv-section-header">
        <h3>{t("ops.rooms.title")}</h3>
      </div>
      {templates.length === 0 && <Muted>{t("ops.rooms.empty")}</Muted>}
      <ul data-testid="room-plan">
        {templates.map((r) => (
          <li key={r.id} data-testid="room-template">
            <span aria-hidden="true">
              {r.channelKind === "text" ? "#" : "♪"}
            </span>{" "}
            <strong>{roomName(r.name, op.name)}</strong>{" "}
            <span className="cv-muted">
              {t(`ops.rooms.membership.${r.membership}`)} ·{" "}
              <span
                className={
                  stageIndex(r.appearsAt) <= stageIndex(op.status) &&
                  stageIndex(r.appearsAt) >= 0
                    ? "cv-text-success"
                    : undefined
                }
              >
                {t(`ops.rooms.stage.${r.appearsAt}`)}
              </span>{" "}
              · {t(`ops.rooms.retention.${r.retention}`)} ·{" "}
              {r.autoJoin
                ? t(`ops.autoJoin.${r.autoJoin}`)
                : t("ops.rooms.inherit")}
            </span>
            {command && open && (
              <IconButton
                label={t("common.delete")}
                disabled={runner.busy}
                onClick={() =>
                  runner.run(() =>
                    ops.write("ops.roomTemplate.remove", { id: r.id }),
                  )
                }
              >
                ×
              </IconButton>
            )}
          </li>
        ))}
      </ul>
      {command && open && templates.length === 0 && (
        <Button
          disabled={runner.busy}
          testId="rooms-starter"
          onClick={() =>
            runner.run(async () => {
              for (const room of STARTER_ROOMS) {
                const { nameKey, ...rest } = room;
                await ops.write("ops.roomTemplate.create", {
                  operationId: op.id,
                  name: t(nameKey),
                  ...rest,
                });
              }
            })
          }
        >
          {t("ops.rooms.addStarter")}
        </Button>
      )}
      {command && open && (
        <form
          className="cv-ops-inline-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (!name.trim()) return;
            runner.run(
              () =>
                ops.write("ops.roomTemplate.create", {
                  operationId: op.id,
                  name: name.trim(),
                  kind: roomKindFor(membership),
                  channelKind,
                  membership,
                  unitId: "",
                  appearsAt,
                  retention,
                  autoJoin: "",
                  position: templates.length,
                }),
              () => setName(""),
            );
          }}
        >
          <h4>{t("ops.rooms.add")}</h4>
          <input
            className="gu-input"
            aria-label={t("ops.rooms.name")}
            placeholder={t("ops.rooms.namePlaceholder")}
            maxLength={120}
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
          <Select
            className="gu-input"
            aria-label={t("ops.rooms.channelKind")}
            value={channelKind}
            onChange={(v) => setChannelKind(v)}
          >
            {["voice", "text"].map((v) => (
              <option key={v} value={v}>
                {t(`ops.rooms.channelKind.${v}`)}
              </option>
            ))}
          </Select>
          <Select
            className="gu-input"
            aria-label={t("ops.rooms.membershipLabel")}
            value={membership}
            onChange={(v) => setMembership(v)}
          >
            {["unit", "leaders", "logistics", "fleet", "all", "custom"].map(
              (v) => (
                <option key={v} value={v}>
                  {t(`ops.rooms.membership.${v}`)}
                </option>
              ),
            )}
          </Select>
          <Select
            className="gu-input"
            aria-label={t("ops.rooms.appearsAt")}
            value={appearsAt}
            onChange={(v) => setAppearsAt(v)}
          >
            {["published", "staging", "live"].map((v) => (
              <option key={v} value={v}>
                {t(`ops.rooms.stage.${v}`)}
              </option>
            ))}
          </Select>
          <Select
            className="gu-input"
            aria-label={t("ops.rooms.retentionLabel")}
            value={retention}
            onChange={(v) => setRetention(v)}
          >
            {["delete", "keep"].map((v) => (
              <option key={v} value={v}>
                {t(`ops.rooms.retention.${v}`)}
              </option>
            ))}
          </Select>
          <Button
            type="submit"
            variant="primary"
            disabled={runner.busy || !name.trim()}
          >
            {t("common.create")}
          </Button>
        </form>
      )}

      {lifecycle.length > 0 && (
        <>
          <div className="cv-section-header">
            <h3>{t("ops.lifecycle.title")}</h3>
          </div>
          <ul data-testid="ops-lifecycle">
            {lifecycle.map((e) => (
              <li key={e.seq}>
                <span title={fmt.dateTime(e.at)}>
                  {fmt.relative(e.at, now)}
                </span>{" "}
                ·{" "}
                {e.kind === "status"
                  ? t("ops.lifecycle.status", {
                      from: labelOf(t, "ops.status.", e.fromStatus),
                      to: labelOf(t, "ops.status.", e.toStatus),
                    })
                  : t("ops.lifecycle.comms")}{" "}
                · {t(`ops.lifecycle.reason.${e.reason}`)} ·{" "}
                {e.actorId ? nameOf(e.actorId) : t("ops.lifecycle.system")}
                {e.detail && ` · ${e.detail}`}
              </li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}
