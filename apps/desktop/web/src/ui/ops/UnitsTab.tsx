import { useState } from "react";
import type { OpsClient } from "../../base/ops/client";
import { unitTree } from "../../base/ops/page";
import type { Operation } from "../../base/ops/snapshot";
import { useI18n } from "../context";
import { Button, IconButton, Muted } from "../kit/basics";
import type { Runner } from "./runner";
import { RADIUS_KINDS, UNIT_KINDS } from "./icons";
import { Select } from "../kit/Select";

export function UnitsTab({
  ops,
  op,
  leadership,
  runner,
  nameOf,
}: {
  ops: OpsClient;
  op: Operation;
  leadership: boolean;
  runner: Runner;
  nameOf(id: string): string;
}) {
  const { t } = useI18n();
  const tree = unitTree(ops.unitsOf(op.id));
  const members = ops.participationsOf(op.id);
  const [name, setName] = useState("");
  const [kind, setKind] = useState("squadron");
  const [parentId, setParentId] = useState("");
  const [leaderId, setLeaderId] = useState("");
  const [radius, setRadius] = useState("");
  const [deleting, setDeleting] = useState<string | null>(null);
  return (
    <div data-testid="ops-units">
      {tree.length === 0 && <Muted>{t("ops.units.empty")}</Muted>}
      <ul className="cv-ops-units">
        {tree.map(({ unit, depth }) => (
          <li
            key={unit.id}
            style={{ paddingInlineStart: `${depth * 1.25}rem` }}
            data-testid="unit-row"
          >
            <strong>{unit.name}</strong>{" "}
            <span className="cv-chip">{t(`ops.units.kind.${unit.kind}`)}</span>{" "}
            <span className="cv-muted">
              {members.filter((p) => p.unitId === unit.id).length}
            </span>
            {unit.leaderId && (
              <span className="cv-muted"> ★ {nameOf(unit.leaderId)}</span>
            )}
            {unit.supportRadius > 0 && (
              <span className="cv-muted"> ◎ {unit.supportRadius}</span>
            )}
            {leadership && (
              <Select
                className="gu-input"
                aria-label={t("ops.units.leader")}
                value={unit.leaderId}
                disabled={runner.busy}
                onChange={(v) =>
                  runner.run(() =>
                    ops.write("ops.unit.update", {
                      id: unit.id,
                      leaderId: v,
                    }),
                  )
                }
              >
                <option value="">{t("ops.units.noLeader")}</option>
                {members.map((p) => (
                  <option key={p.accountId} value={p.accountId}>
                    {p.callsign || nameOf(p.accountId)}
                  </option>
                ))}
              </Select>
            )}
            {leadership && RADIUS_KINDS.has(unit.kind) && (
              <input
                type="number"
                min={0}
                step="any"
                className="gu-input cv-ops-radius"
                aria-label={t("ops.units.radius")}
                defaultValue={unit.supportRadius}
                key={`${unit.id}-${unit.revision}`}
                onBlur={(e) => {
                  const value = Math.max(0, Number(e.target.value) || 0);
                  if (value !== unit.supportRadius)
                    runner.run(() =>
                      ops.write("ops.unit.update", {
                        id: unit.id,
                        supportRadius: value,
                      }),
                    );
                }}
              />
            )}
            {leadership &&
              (deleting === unit.id ? (
                <span>
                  {" "}
                  {t("ops.units.deleteConfirm")}{" "}
                  <Button
                    variant="danger"
                    disabled={runner.busy}
                    onClick={() =>
                      runner.run(
                        () => ops.write("ops.unit.delete", { id: unit.id }),
                        () => setDeleting(null),
                      )
                    }
                  >
                    {t("common.delete")}
                  </Button>
                  <Button onClick={() => setDeleting(null)}>
                    {t("common.cancel")}
                  </Button>
                </span>
              ) : (
                <IconButton
                  label={t("ops.units.delete")}
                  onClick={() => setDeleting(unit.id)}
                >
                  ×
                </IconButton>
              ))}
          </li>
        ))}
      </ul>
      {leadership && (
        <form
          className="cv-ops-inline-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (!name.trim()) return;
            runner.run(
              () =>
                ops.write("ops.unit.create", {
                  operationId: op.id,
                  name: name.trim(),
                  kind,
                  parentId,
                  leaderId,
                  supportRadius: RADIUS_KINDS.has(kind)
                    ? Math.max(0, Number(radius) || 0)
                    : 0,
                }),
              () => {
                setName("");
                setLeaderId("");
                setRadius("");
              },
            );
          }}
        >
          <h4>{t("ops.units.new")}</h4>
          <input
            className="gu-input"
            aria-label={t("ops.units.name")}
            placeholder={t("ops.units.name")}
            maxLength={120}
            value={name}
            onChange={(e) => setName(e.target.value)}
            data-testid="unit-name"
          />
          <Select
            className="gu-input"
            aria-label={t("ops.units.kind")}
            value={kind}
            onChange={(v) => setKind(v)}
          >
            {UNIT_KINDS.map((k) => (
              <option key={k} value={k}>
                {t(`ops.units.kind.${k}`)}
              </option>
            ))}
          </Select>
          <Select
            className="gu-input"
            aria-label={t("ops.units.parent")}
            value={parentId}
            onChange={(v) => setParentId(v)}
          >
            <option value="">{t("ops.units.noParent")}</option>
            {tree.map(({ unit, depth }) => (
              <option key={unit.id} value={unit.id}>
                {"\u00a0\u00a0".repeat(depth)}
                {unit.name}
              </option>
            ))}
          </Select>
          <Select
            className="gu-input"
            aria-label={t("ops.units.leader")}
            value={leaderId}
            onChange={(v) => setLeaderId(v)}
          >
            <option value="">{t("ops.units.noLeader")}</option>
            {members.map((p) => (
              <option key={p.accountId} value={p.accountId}>
                {p.callsign || nameOf(p.accountId)}
              </option>
            ))}
          </Select>
          {RADIUS_KINDS.has(kind) && (
            <input
              type="number"
              min={0}
              step="any"
              className="gu-input cv-ops-radius"
              aria-label={t("ops.units.radius")}
              placeholder={t("ops.units.radius")}
              value={radius}
              onChange={(e) => setRadius(e.target.value)}
            />
          )}
          <Button
            type="submit"
            variant="primary"
            disabled={runner.busy || !name.trim()}
            testId="unit-create"
          >
            {t("common.create")}
          </Button>
        </form>
      )}
    </div>
  );
}
