import { useEffect, useReducer, useState } from "react";
import type { OpsClient } from "../../base/ops/client";
import { type Roles, mayCommand } from "../../base/ops/page";
import { opsErrorSentence } from "../../base/ops/rules";
import type { Operation } from "../../base/ops/snapshot";
import type { RequestOutbox } from "../../base/orders/outbox";
import {
  FIELD_STATUSES,
  PRIORITIES,
  QUICK_REQUESTS,
  requestIcon,
  sortRequests,
} from "../../base/orders/rules";
import { useI18n } from "../context";
import { Button, ErrorText, Muted } from "../kit/basics";
import { Icon } from "../kit/icons";
import type { Runner } from "../ops/runner";
import { Select } from "../kit/Select";

const text = (v: unknown) => (typeof v === "string" ? v : "");

export function RequestsTab({
  ops,
  op,
  roles,
  runner,
  online,
  outbox,
  nameOf,
  now,
}: {
  ops: OpsClient;
  op: Operation;
  roles: Roles;
  runner: Runner;
  online: boolean;
  outbox: RequestOutbox;
  nameOf(id: string): string;
  now: number;
}) {
  const { t, fmt } = useI18n();
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  useEffect(() => outbox.subscribe(refresh), [outbox]);
  const [priority, setPriority] = useState("normal");
  const [note, setNote] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [raising, setRaising] = useState(false);

  const self = roles.selfId;
  const participating = ops.participation(op.id, self) !== undefined;
  const command = mayCommand(roles, op);
  const fieldOpen = FIELD_STATUSES.has(op.status);
  const requests = sortRequests(ops.requestsOf(op.id));
  const units = ops.unitsOf(op.id);
  const kindLabel = (kind: string) => t(`ops.requests.kind.${kind}`);
  const busy = runner.busy || raising || !online;

  const raise = (kind: string, p: string, n: string) => {
    setError(null);
    setRaising(true);
    outbox
      .raise(
        { accountId: self, operationId: op.id, kind, priority: p, note: n },
        (params) => ops.createRequest(params, params.idempotencyKey as string),
      )
      .then((r) => {
        if (r.outcome === "differs")
          setError(
            t("ops.requests.unconfirmed.differs", { kind: kindLabel(kind) }),
          );
        else if (r.outcome === "failed") setError(opsErrorSentence(r.error, t));
      })
      .finally(() => setRaising(false));
  };

  const unconfirmed = outbox.pendingFor(op.id, self);

  return (
    <div className="cv-requests" data-testid="ops-requests">
      {participating && (
        <section className="cv-requests-quick" aria-labelledby="requests-quick">
          <h3 id="requests-quick">{t("ops.requests.quick")}</h3>
          {!fieldOpen && <Muted>{t("ops.requests.needsStaging")}</Muted>}
          <div className="cv-requests-buttons">
            {QUICK_REQUESTS.map(([kind, icon]) => (
              <Button
                key={kind}
                variant={kind === "under_attack" ? "danger" : "secondary"}
                disabled={busy || !fieldOpen}
                testId={`request-quick-${kind}`}
                onClick={() => {
                  raise(kind, priority, note.trim());
                  setNote("");
                }}
              >
                <RequestIcon kind={kind} icon={icon} /> {kindLabel(kind)}
              </Button>
            ))}
          </div>
          <div className="cv-ops-inline-form">
            <label className="cv-field-label">
              {t("ops.orders.priority")}
              <Select
                className="gu-input"
                value={priority}
                data-testid="request-priority"
                onChange={(v) => setPriority(v)}
              >
                {PRIORITIES.map((p) => (
                  <option key={p} value={p}>
                    {t(`ops.requests.priority.${p}`)}
                  </option>
                ))}
              </Select>
            </label>
            <label className="cv-field-label">
              {t("ops.requests.note")}
              <input
                className="gu-input"
                maxLength={200}
                value={note}
                data-testid="request-note"
                onChange={(e) => setNote(e.target.value)}
              />
            </label>
          </div>
        </section>
      )}
      <ErrorText testId="requests-error">{error}</ErrorText>
      {unconfirmed.map((entry) => (
        <div
          key={entry.key}
          role="alert"
          className="cv-requests-unconfirmed"
          data-request-unconfirmed={entry.kind}
        >
          <p>
            {t("ops.requests.unconfirmed", { kind: kindLabel(entry.kind) })}
          </p>
          <Button
            variant="primary"
            disabled={busy}
            testId="request-retry"
            onClick={() => raise(entry.kind, entry.priority, entry.note)}
          >
            {t("ops.requests.unconfirmed.retry")}
          </Button>
          <Button
            testId="request-dismiss"
            onClick={() => outbox.dismiss(entry.key)}
          >
            {t("ops.requests.unconfirmed.dismiss")}
          </Button>
        </div>
      ))}

      <h3>{t("ops.requests.title")}</h3>
      {requests.length === 0 && (
        <Muted>
          {t("ops.requests.empty")}{" "}
          {t(
            participating
              ? "ops.requests.empty.canRaise"
              : "ops.requests.empty.joinToRaise",
          )}
        </Muted>
      )}
      <ul className="cv-requests-list">
        {requests.map((r) => {
          const kind = kindLabel(r.kind);
          const lower = kind.toLowerCase();
          const status = r.status;
          const unit = units.find((u) => u.id === r.unitId)?.name;
          const setStatus = (to: string) =>
            runner.run(() =>
              ops.write("ops.request.setStatus", { id: r.id, status: to }),
            );
          return (
            <li
              key={r.id}
              data-testid="request-row"
              data-request-id={r.id}
              data-status={status}
            >
              <div className="cv-requests-head">
                <RequestIcon kind={r.kind} icon={requestIcon(r.kind)} />
                <strong>{kind}</strong>
                <span>{nameOf(r.requesterId)}</span>
                {unit && <span className="cv-muted">{unit}</span>}
                {text(r.location) && (
                  <span className="cv-muted">@ {text(r.location)}</span>
                )}
                <span data-priority={text(r.priority)}>
                  {t(`ops.requests.priority.${text(r.priority)}`)}
                </span>
                <span className="cv-chip" data-request-status={status}>
                  {t(`ops.requests.status.${status}`)}
                </span>
                {r.source === "adapter" && (
                  <span
                    className="cv-chip"
                    title={t("ops.requests.source.adapter.hint")}
                  >
                    {t("ops.requests.source.adapter")}
                  </span>
                )}
              </div>
              {text(r.note) && <p>{text(r.note)}</p>}
              <p className="cv-muted">
                {fmt.relative(text(r.createdAt), now)}
                {text(r.handlerId)
                  ? ` · ${t("ops.requests.handledBy", { name: nameOf(text(r.handlerId)) })}`
                  : ""}
              </p>
              <div className="cv-orders-answers">
                {participating && status === "open" && (
                  <Button
                    disabled={busy}
                    onClick={() => setStatus("in_progress")}
                  >
                    {t("ops.requests.take", { kind: lower })}
                  </Button>
                )}
                {participating && status !== "resolved" && (
                  <Button disabled={busy} onClick={() => setStatus("resolved")}>
                    {t("ops.requests.resolve", { kind: lower })}
                  </Button>
                )}
                {(r.requesterId === self || command) &&
                  status !== "resolved" &&
                  status !== "cancelled" && (
                    <Button
                      variant="danger"
                      disabled={busy}
                      onClick={() => setStatus("cancelled")}
                    >
                      {t("ops.requests.cancel", { kind: lower })}
                    </Button>
                  )}
              </div>
            </li>
          );
        })}
      </ul>
    </div>
  );
}

/**
 * A request kind's icon. The escort's shield has no glyph in the fonts we
 * ship, so it is drawn; the others are characters every one of them has.
 */
function RequestIcon({ kind, icon }: { kind: string; icon: string }) {
  if (kind === "escort") return <Icon name="escort" size={14} />;
  return <span aria-hidden="true">{icon}</span>;
}
