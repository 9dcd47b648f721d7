import { useState } from "react";
import { useEffectOn } from "../kit/effectOn";
import { mayCommand } from "../../base/ops/page";
import {
  type ReadinessReport,
  num,
  readinessFrom,
} from "../../base/logistics/records";
import {
  mayManage,
  planningOperations,
  requirementReady,
} from "../../base/logistics/rules";
import { useI18n } from "../context";
import { Button, IconButton, Muted } from "../kit/basics";
import { PRIORITIES } from "./RequestsTab";
import { Choice, NumberInput, TextInput, useLog, FormActions } from "./shared";

const COUNTS = [
  ["requested", "requested"],
  ["approved", "approved"],
  ["reserved", "reserved"],
  ["inTransit", "in_transit"],
  ["staged", "staged"],
  ["missing", "missing"],
  ["disputed", "disputed"],
] as const;

export function OperationsTab({
  chosen,
  onChoose,
}: {
  chosen: string | null;
  onChoose(id: string): void;
}) {
  const { t, fmt } = useI18n();
  const c = useLog();
  const operations = planningOperations(c.ops.data.operations);
  const op = operations.find((o) => o.id === chosen) ?? operations[0] ?? null;
  const seq = c.ops.data.seq;
  const [report, setReport] = useState<ReadinessReport | null>(null);
  useEffectOn([op?.id, seq, c.online], () => {
    setReport(null);
    if (!op || !c.online) return;
    let live = true;
    c.ops
      .call("ops.logistics.readiness", { operationId: op.id })
      .then((answer) => live && setReport(readinessFrom(answer)))
      .catch(() => live && setReport(null));
    return () => {
      live = false;
    };
  });

  if (!op) return <Muted>{t("log.ops.empty")}</Muted>;
  const requirements = c.l.requirements.filter((r) => r.operationId === op.id);
  const editor = mayManage(c.roles) || mayCommand(c.roles, op);
  const off = c.runner.busy || !c.online;
  const ratio = report?.ratio ?? 0;
  return (
    <div data-testid="log-operations">
      <Choice
        label={t("log.ops.pick")}
        value={op.id}
        onChange={onChoose}
        options={operations.map((o) => [o.id, o.name] as const)}
      />
      <h3>
        {t("log.ops.readiness")}
        {report && requirements.length > 0 && (
          <span className={ratio >= 1 ? "cv-text-success" : "cv-text-warning"}>
            {" "}
            {t("log.ops.ratio", { pct: Math.round(ratio * 100) })}
          </span>
        )}
      </h3>
      {requirements.length === 0 && (
        <Muted>{t("log.ops.noRequirements")}</Muted>
      )}
      <ul className="cv-log-cards">
        {(report?.rows ?? []).map((row) => {
          const r = row.requirement;
          return (
            <li
              key={r.id}
              className="cv-log-card"
              data-testid="log-readiness-row"
            >
              <div className="cv-log-card-head">
                <span className="cv-chip">
                  {t(`log.ops.stage.${row.state}`)}
                </span>
                <strong>
                  {fmt.number(num(r.quantity))} ×{" "}
                  {r.label || c.itemName(r.itemId)}
                </strong>
                <span>{t(`ops.requests.priority.${r.priority}`)}</span>
                {r.stagingLocationId && (
                  <span>@ {c.locationName(r.stagingLocationId)}</span>
                )}
                {editor && (
                  <IconButton
                    label={t("common.delete")}
                    disabled={off}
                    onClick={() =>
                      c.runner.run(() =>
                        c.ops.write("ops.logistics.requirement.remove", {
                          id: r.id,
                        }),
                      )
                    }
                  >
                    ×
                  </IconButton>
                )}
              </div>
              <div className="cv-muted">
                {COUNTS.map(
                  ([key, stage]) =>
                    `${t(`log.ops.stage.${stage}`)} ${fmt.number(row[key])}`,
                ).join(" · ")}
              </div>
              {row.missing > 0 && (
                <Button
                  disabled={off}
                  onClick={() =>
                    c.runner.run(() =>
                      c.ops.write("ops.logistics.request.create", {
                        operationId: op.id,
                        requirementId: r.id,
                        kind: "item",
                        itemId: r.itemId,
                        category: r.category,
                        quantity: row.missing,
                        neededBy: "",
                        destinationLocationId: r.stagingLocationId,
                        priority: r.priority,
                        notes: "",
                        substitutesOk: false,
                      }),
                    )
                  }
                >
                  {t("log.ops.requestMissing")} ({fmt.number(row.missing)})
                </Button>
              )}
            </li>
          );
        })}
      </ul>
      {editor && <RequirementForm operationId={op.id} />}
    </div>
  );
}

function RequirementForm({ operationId }: { operationId: string }) {
  const { t } = useI18n();
  const c = useLog();
  const [itemId, setItemId] = useState("");
  const [label, setLabel] = useState("");
  const [quantity, setQuantity] = useState(1);
  const [priority, setPriority] = useState("normal");
  const [staging, setStaging] = useState("");
  const ready = requirementReady({ quantity, itemId, label });
  return (
    <form
      className="cv-log-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (!ready) return;
        c.runner.run(
          () =>
            c.ops.write("ops.logistics.requirement.upsert", {
              operationId,
              itemId,
              label: label.trim(),
              quantity,
              priority,
              stagingLocationId: staging,
            }),
          () => {
            setLabel("");
            setItemId("");
            setQuantity(1);
          },
        );
      }}
    >
      <h3>{t("log.ops.addRequirement")}</h3>
      <Choice
        label={t("log.requests.item")}
        value={itemId}
        onChange={setItemId}
        options={[["", "—"], ...c.l.items.map((i) => [i.id, i.name] as const)]}
      />
      <TextInput
        label={t("log.ops.requirementLabel")}
        value={label}
        onChange={setLabel}
        maxLength={80}
      />
      <NumberInput
        label={t("log.requests.quantity")}
        value={quantity}
        min={0}
        onChange={setQuantity}
      />
      <Choice
        label={t("log.requests.priority")}
        value={priority}
        onChange={setPriority}
        options={PRIORITIES.map(
          (p) => [p, t(`ops.requests.priority.${p}`)] as const,
        )}
      />
      <Choice
        label={t("log.ops.staging")}
        value={staging}
        onChange={setStaging}
        options={[
          ["", "—"],
          ...c.l.locations.map((x) => [x.id, x.name] as const),
        ]}
      />
      <FormActions submit={t("log.ops.addRequirement")} ready={ready} />
    </form>
  );
}
