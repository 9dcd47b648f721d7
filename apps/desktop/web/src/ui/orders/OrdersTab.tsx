import { useState } from "react";
import type { OpsClient } from "../../base/ops/client";
import { type Roles, mayCommand } from "../../base/ops/page";
import type { Operation } from "../../base/ops/snapshot";
import {
  FIELD_STATUSES,
  ORDER_KINDS,
  PRIORITIES,
  type Order,
  asOrder,
  canIssue,
  emptyIssueForm,
  issueParams,
  ordersForMe,
  receiptCounts,
  sortOrders,
} from "../../base/orders/rules";
import type { ActionsClient } from "../../base/server/clients";
import { useI18n } from "../context";
import { Button, Muted } from "../kit/basics";
import type { Runner } from "../ops/runner";
import { ActionDeck } from "./ActionDeck";
import { Select } from "../kit/Select";

const NOTE_MAX = 120;

export function OrdersTab({
  ops,
  op,
  roles,
  leadership,
  runner,
  online,
  actions,
  nameOf,
  now,
}: {
  ops: OpsClient;
  op: Operation;
  roles: Roles;
  leadership: boolean;
  runner: Runner;
  online: boolean;
  actions: ActionsClient | null;
  nameOf(id: string): string;
  now: number;
}) {
  const { t, fmt } = useI18n();
  const orders = sortOrders(ops.ordersOf(op.id).map(asOrder));
  const units = ops.unitsOf(op.id);
  const members = ops.participationsOf(op.id);
  const self = roles.selfId;
  const command = mayCommand(roles, op);
  const fieldOpen = FIELD_STATUSES.has(op.status);
  const [form, setForm] = useState(emptyIssueForm);
  // The answer whose note field is open: order id and receipt state.
  const [answering, setAnswering] = useState<{
    id: string;
    state: string;
  } | null>(null);
  const [note, setNote] = useState("");
  const disabled = runner.busy || !online;

  const unitName = (id: string) => units.find((u) => u.id === id)?.name ?? "";
  const receipt = (o: Order, state: string, text = "") =>
    runner.run(
      () => ops.write("ops.order.receipt", { id: o.id, state, note: text }),
      () => setAnswering(null),
    );
  const toggleAnswer = (id: string, state: string) => {
    setNote("");
    setAnswering((a) =>
      a && a.id === id && a.state === state ? null : { id, state },
    );
  };

  const mine = ordersForMe(orders, self);

  return (
    <div className="cv-orders" data-testid="ops-orders">
      {actions && (
        <ActionDeck actions={actions} operationId={op.id} online={online} />
      )}

      {mine.length > 0 && (
        <section aria-labelledby="orders-mine" className="cv-orders-mine">
          <h3 id="orders-mine">{t("ops.orders.mine")}</h3>
          <ul>
            {mine.map((o) => (
              <li key={o.id} data-testid="order-mine" data-order-id={o.id}>
                <p className="cv-orders-text">{o.text}</p>
                <p className="cv-muted">
                  {nameOf(o.issuedBy)} · {fmt.relative(o.issuedAt, now)} ·{" "}
                  <span data-priority={o.priority}>
                    {t(`ops.orders.priority.${o.priority}`)}
                  </span>
                  {o.targetRef ? ` · ${o.targetRef}` : ""}
                </p>
                <div className="cv-orders-answers">
                  <Button
                    variant="primary"
                    disabled={disabled}
                    testId="order-ack"
                    onClick={() => receipt(o, "acknowledged")}
                  >
                    {t("ops.orders.ack")}
                  </Button>
                  <Button
                    disabled={disabled}
                    expanded={
                      answering?.id === o.id && answering.state === "unable"
                    }
                    onClick={() => toggleAnswer(o.id, "unable")}
                  >
                    {t("ops.orders.unable")}
                  </Button>
                  <Button
                    disabled={disabled}
                    expanded={
                      answering?.id === o.id &&
                      answering.state === "clarification_requested"
                    }
                    onClick={() =>
                      toggleAnswer(o.id, "clarification_requested")
                    }
                  >
                    {t("ops.orders.clarify")}
                  </Button>
                </div>
                {answering?.id === o.id && (
                  <form
                    className="cv-ops-inline-form"
                    onSubmit={(e) => {
                      e.preventDefault();
                      receipt(o, answering.state, note.trim());
                    }}
                  >
                    <input
                      className="gu-input"
                      aria-label={t(
                        answering.state === "unable"
                          ? "ops.orders.unable"
                          : "ops.orders.clarify",
                      )}
                      maxLength={NOTE_MAX}
                      value={note}
                      onChange={(e) => setNote(e.target.value)}
                    />
                    <Button type="submit" disabled={disabled}>
                      {t("common.save")}
                    </Button>
                  </form>
                )}
              </li>
            ))}
          </ul>
        </section>
      )}

      {leadership && (
        <form
          className="cv-ops-form cv-orders-issue"
          data-testid="order-issue-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (!fieldOpen || !canIssue(form)) return;
            runner.run(
              () => ops.write("ops.order.issue", issueParams(op.id, form)),
              () => setForm((f) => ({ ...f, text: "", targetRef: "" })),
            );
          }}
        >
          <h3>{t("ops.orders.issue")}</h3>
          {!fieldOpen && <Muted>{t("ops.orders.needsStaging")}</Muted>}
          <label className="cv-field-label">
            {t("ops.orders.text")}
            <textarea
              className="gu-input"
              maxLength={400}
              rows={2}
              placeholder={t("ops.orders.textPlaceholder")}
              value={form.text}
              data-testid="order-text"
              onChange={(e) => setForm({ ...form, text: e.target.value })}
            />
          </label>
          <div className="cv-ops-form-row">
            <label className="cv-field-label">
              {t("ops.orders.kind")}
              <Select
                className="gu-input"
                value={form.kind}
                onChange={(v) => setForm({ ...form, kind: v })}
              >
                {ORDER_KINDS.map((k) => (
                  <option key={k} value={k}>
                    {k}
                  </option>
                ))}
              </Select>
            </label>
            <label className="cv-field-label">
              {t("ops.orders.priority")}
              <Select
                className="gu-input"
                value={form.priority}
                onChange={(v) => setForm({ ...form, priority: v })}
              >
                {PRIORITIES.map((p) => (
                  <option key={p} value={p}>
                    {t(`ops.orders.priority.${p}`)}
                  </option>
                ))}
              </Select>
            </label>
          </div>
          <div className="cv-ops-form-row">
            <label className="cv-field-label">
              {t("ops.orders.unit")}
              <Select
                className="gu-input"
                value={form.unitId}
                data-testid="order-unit"
                onChange={(v) => setForm({ ...form, unitId: v })}
              >
                <option value="">{t("ops.orders.noUnit")}</option>
                {units.map((u) => (
                  <option key={u.id} value={u.id}>
                    {u.name}
                  </option>
                ))}
              </Select>
            </label>
            <label className="cv-field-label">
              {t("ops.orders.recipient")}
              <Select
                className="gu-input"
                value={form.recipientId}
                data-testid="order-recipient"
                onChange={(v) => setForm({ ...form, recipientId: v })}
              >
                <option value="">{t("ops.orders.noRecipient")}</option>
                {members.map((p) => (
                  <option key={p.accountId} value={p.accountId}>
                    {p.callsign || nameOf(p.accountId)}
                  </option>
                ))}
              </Select>
            </label>
          </div>
          <label className="cv-field-label">
            {t("ops.orders.target")}
            <input
              className="gu-input"
              maxLength={120}
              value={form.targetRef}
              onChange={(e) => setForm({ ...form, targetRef: e.target.value })}
            />
          </label>
          <Button
            type="submit"
            variant="primary"
            testId="order-issue"
            disabled={disabled || !fieldOpen || !canIssue(form)}
          >
            {t("ops.orders.issue")}
          </Button>
        </form>
      )}

      <section aria-labelledby="orders-all">
        <h3 id="orders-all">{t("ops.orders.title")}</h3>
        {orders.length === 0 && <Muted>{t("ops.orders.empty")}</Muted>}
        <ul className="cv-orders-list">
          {orders.map((o) => {
            const counts = receiptCounts(o);
            const own = o.receipts.find((r) => r.accountId === self);
            const issued = o.status === "issued";
            return (
              <li key={o.id} data-testid="order-row" data-order-id={o.id}>
                <div className="cv-orders-head">
                  <span className="cv-chip" data-order-status={o.status}>
                    {t(`ops.orders.status.${o.status}`)}
                  </span>
                  <span className="cv-orders-text">{o.text}</span>
                  <span data-priority={o.priority}>
                    {t(`ops.orders.priority.${o.priority}`)}
                  </span>
                  {o.unitId && (
                    <span className="cv-muted">{unitName(o.unitId)}</span>
                  )}
                </div>
                <p className="cv-muted">
                  {nameOf(o.issuedBy)} · {fmt.relative(o.issuedAt, now)} ·{" "}
                  <span data-testid="order-counts">
                    {t("ops.orders.receipts", counts)}
                  </span>
                </p>
                <p className="cv-orders-receipts">
                  {o.receipts.map((r) => (
                    <span
                      key={r.accountId}
                      title={r.note || t(`ops.orders.receipt.${r.state}`)}
                      data-receipt-state={r.state}
                    >
                      {nameOf(r.accountId)}:{" "}
                      {t(`ops.orders.receipt.${r.state}`)}
                    </span>
                  ))}
                </p>
                {issued && (
                  <div className="cv-orders-answers">
                    {own?.state === "acknowledged" && (
                      <Button
                        disabled={disabled}
                        onClick={() => receipt(o, "completed")}
                      >
                        {t("ops.orders.done")}
                      </Button>
                    )}
                    {(command || o.issuedBy === self) && (
                      <>
                        <Button
                          disabled={disabled}
                          onClick={() =>
                            runner.run(() =>
                              ops.write("ops.order.setStatus", {
                                id: o.id,
                                status: "completed",
                              }),
                            )
                          }
                        >
                          {t("ops.orders.complete")}
                        </Button>
                        <Button
                          variant="danger"
                          disabled={disabled}
                          onClick={() =>
                            runner.run(() =>
                              ops.write("ops.order.setStatus", {
                                id: o.id,
                                status: "cancelled",
                              }),
                            )
                          }
                        >
                          {t("ops.orders.cancel")}
                        </Button>
                      </>
                    )}
                  </div>
                )}
              </li>
            );
          })}
        </ul>
      </section>
    </div>
  );
}
