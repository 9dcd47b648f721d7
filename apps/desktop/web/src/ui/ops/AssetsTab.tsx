import { useEffect, useState } from "react";
import type { OpsClient } from "../../base/ops/client";
import { unitTree } from "../../base/ops/page";
import type {
  CrewStation,
  EventAsset,
  Operation,
} from "../../base/ops/snapshot";
import { useI18n } from "../context";
import { Button, IconButton, Muted } from "../kit/basics";
import type { Runner } from "./runner";
import { Select } from "../kit/Select";

export interface OwnedAsset {
  id: string;
  definitionName: string;
  nickname: string;
  ownerId: string;
}

const ASSET_STATUSES = [
  "committed",
  "active",
  "withdrawn",
  "destroyed",
  "disabled",
] as const;

function owned(answer: unknown): OwnedAsset[] {
  if (!Array.isArray(answer)) return [];
  return answer
    .filter(
      (a): a is Record<string, unknown> => typeof a === "object" && a !== null,
    )
    .map((a) => ({
      id: String(a.id ?? ""),
      definitionName: String(a.definitionName ?? ""),
      nickname: String(a.nickname ?? ""),
      ownerId: String(a.ownerId ?? ""),
    }))
    .filter((a) => a.id !== "");
}

const shipName = (a: OwnedAsset) =>
  [a.definitionName, a.nickname].filter(Boolean).join(" · ");

/** The operation's committed ships and vehicles with their crew seats. */
export function AssetsTab({
  ops,
  op,
  selfId,
  leadership,
  runner,
  nameOf,
}: {
  ops: OpsClient;
  op: Operation;
  selfId: string;
  leadership: boolean;
  runner: Runner;
  nameOf(id: string): string;
}) {
  const { t } = useI18n();
  const [hangar, setHangar] = useState<OwnedAsset[]>([]);
  const [pool, setPool] = useState<OwnedAsset[]>([]);
  const [mine, setMine] = useState("");
  const [fromPool, setFromPool] = useState("");
  useEffect(() => {
    let live = true;
    // A failed load is an empty picker.
    ops
      .write("ops.hangar.list", {})
      .then((a) => live && setHangar(owned(a)))
      .catch(() => live && setHangar([]));
    if (leadership)
      ops
        .write("ops.hangar.contributable", {})
        .then((a) => live && setPool(owned(a)))
        .catch(() => live && setPool([]));
    return () => {
      live = false;
    };
  }, [ops, op.id, leadership]);

  const assets = ops.eventAssetsOf(op.id);
  const members = ops.participationsOf(op.id);
  const units = unitTree(ops.unitsOf(op.id));
  const committed = new Set(
    assets
      .filter((a) => a.status === "committed" || a.status === "active")
      .map((a) => a.ownedAssetId),
  );
  const myShips = hangar.filter((a) => !committed.has(a.id));
  const poolShips = pool.filter(
    (a) => !committed.has(a.id) && a.ownerId !== selfId,
  );
  const participating = members.some((p) => p.accountId === selfId);
  const mayEdit = (a: EventAsset) =>
    leadership ||
    a.committedBy === selfId ||
    hangar.some((h) => h.id === a.ownedAssetId);
  const update = (id: string, change: Record<string, unknown>) =>
    runner.run(() => ops.write("ops.eventAsset.update", { id, ...change }));
  const commit = (ownedAssetId: string, done: () => void) =>
    runner.run(
      () =>
        ops.write("ops.eventAsset.commit", {
          operationId: op.id,
          ownedAssetId,
          unitId: "",
        }),
      done,
    );

  return (
    <div data-testid="ops-assets">
      {assets.length === 0 && <Muted>{t("ops.assets.empty")}</Muted>}
      <ul className="cv-ops-assets">
        {assets.map((a) => (
          <AssetRow
            key={a.id}
            asset={a}
            editable={mayEdit(a)}
            busy={runner.busy}
            units={units.map((u) => u.unit)}
            members={members.map((p) => ({
              id: p.accountId,
              name: nameOf(p.accountId),
            }))}
            nameOf={nameOf}
            onUpdate={(change) => update(a.id, change)}
            onRemove={() =>
              runner.run(() => ops.write("ops.eventAsset.remove", { id: a.id }))
            }
          />
        ))}
      </ul>
      {participating && (
        <div className="cv-ops-inline-form">
          <h4>{t("ops.assets.commitMine")}</h4>
          {hangar.length === 0 ? (
            <Muted>{t("ops.assets.noHangar")}</Muted>
          ) : (
            <>
              <Select
                className="gu-input"
                aria-label={t("ops.assets.pick")}
                value={mine}
                onChange={(v) => setMine(v)}
                data-testid="assets-mine"
              >
                <option value="">{t("ops.assets.pick")}</option>
                {myShips.map((s) => (
                  <option key={s.id} value={s.id}>
                    {shipName(s)}
                  </option>
                ))}
              </Select>
              <Button
                variant="primary"
                disabled={runner.busy || !mine}
                onClick={() => commit(mine, () => setMine(""))}
                testId="assets-commit"
              >
                {t("common.create")}
              </Button>
            </>
          )}
        </div>
      )}
      {leadership && poolShips.length > 0 && (
        <div className="cv-ops-inline-form">
          <h4>{t("ops.assets.commitPool")}</h4>
          <Select
            className="gu-input"
            aria-label={t("ops.assets.pick")}
            value={fromPool}
            onChange={(v) => setFromPool(v)}
          >
            <option value="">{t("ops.assets.pick")}</option>
            {poolShips.map((s) => (
              <option key={s.id} value={s.id}>
                {shipName(s)} · {nameOf(s.ownerId)}
              </option>
            ))}
          </Select>
          <Button
            variant="primary"
            disabled={runner.busy || !fromPool}
            onClick={() => commit(fromPool, () => setFromPool(""))}
          >
            {t("common.create")}
          </Button>
        </div>
      )}
    </div>
  );
}

function AssetRow({
  asset: a,
  editable,
  busy,
  units,
  members,
  nameOf,
  onUpdate,
  onRemove,
}: {
  asset: EventAsset;
  editable: boolean;
  busy: boolean;
  units: { id: string; name: string }[];
  members: { id: string; name: string }[];
  nameOf(id: string): string;
  onUpdate(change: Record<string, unknown>): void;
  onRemove(): void;
}) {
  const { t } = useI18n();
  const [station, setStation] = useState("");
  const setCrew = (crew: CrewStation[]) => onUpdate({ crew });
  const unitName = units.find((u) => u.id === a.unitId)?.name;
  return (
    <li data-testid="event-asset">
      <strong>{a.label}</strong>{" "}
      {editable ? (
        <>
          <Select
            className="gu-input"
            aria-label={t("ops.assets.title")}
            value={a.status}
            disabled={busy}
            onChange={(v) => onUpdate({ status: v })}
          >
            {ASSET_STATUSES.map((s) => (
              <option key={s} value={s}>
                {t(`ops.assets.status.${s}`)}
              </option>
            ))}
          </Select>{" "}
          <Select
            className="gu-input"
            aria-label={t("ops.me.unit")}
            value={unitName ? a.unitId : ""}
            disabled={busy}
            onChange={(v) => onUpdate({ unitId: v })}
          >
            <option value="">{t("ops.me.unassigned")}</option>
            {units.map((u) => (
              <option key={u.id} value={u.id}>
                {u.name}
              </option>
            ))}
          </Select>{" "}
          <IconButton
            label={t("ops.assets.remove")}
            disabled={busy}
            onClick={onRemove}
          >
            ×
          </IconButton>
        </>
      ) : (
        <>
          <span className="cv-chip">{t(`ops.assets.status.${a.status}`)}</span>{" "}
          {unitName && <span className="cv-chip">{unitName}</span>}
        </>
      )}
      {a.loadout && (
        <p className="cv-muted">
          {t("ops.assets.loadout")}: {a.loadout}
        </p>
      )}
      <ul className="cv-ops-crew" aria-label={t("ops.assets.crew")}>
        {a.crew.map((c, i) => (
          <li key={c.station}>
            {c.station}:{" "}
            {editable ? (
              <>
                <Select
                  className="gu-input"
                  aria-label={c.station}
                  value={c.accountId}
                  disabled={busy}
                  onChange={(v) =>
                    setCrew(
                      a.crew.map((x, j) =>
                        j === i ? { ...x, accountId: v } : x,
                      ),
                    )
                  }
                >
                  <option value="">{t("ops.assets.open")}</option>
                  {members.map((m) => (
                    <option key={m.id} value={m.id}>
                      {m.name}
                    </option>
                  ))}
                </Select>
                <IconButton
                  label={t("ops.assets.remove")}
                  disabled={busy}
                  onClick={() => setCrew(a.crew.filter((_, j) => j !== i))}
                >
                  ×
                </IconButton>
              </>
            ) : c.accountId ? (
              nameOf(c.accountId)
            ) : (
              t("ops.assets.open")
            )}
          </li>
        ))}
      </ul>
      {editable && (
        <input
          className="gu-input"
          aria-label={t("ops.assets.addStation")}
          placeholder={t("ops.assets.stationPlaceholder")}
          maxLength={40}
          value={station}
          disabled={busy}
          data-testid="asset-add-station"
          onChange={(e) => setStation(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== "Enter") return;
            const name = station.trim();
            // A station that is already there is not added twice.
            if (name && !a.crew.some((c) => c.station === name))
              setCrew([...a.crew, { station: name, accountId: "" }]);
            setStation("");
          }}
        />
      )}
    </li>
  );
}
