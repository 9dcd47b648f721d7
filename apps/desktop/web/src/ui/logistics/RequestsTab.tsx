import { useState } from "react";
import { localToUtc } from "../../base/ops/page";
import type { LogRequest } from "../../base/logistics/records";
import { num } from "../../base/logistics/records";
import {
  approvalQueue,
  decisionParams,
  itemAvailable,
  mayApprove,
  newRequestReady,
  participantAccounts,
  quickDecision,
  requestActions,
  requestGroups,
} from "../../base/logistics/rules";
import { useI18n } from "../context";
import { Button, Muted } from "../kit/basics";
import {
  Choice,
  NumberInput,
  TextInput,
  useLog,
  FormActions,
  NewButton,
  CARD_ESTIMATE,
  cardRow,
} from "./shared";
import { WindowedList } from "../kit/WindowedList";
import { DateTimeField } from "../kit/DateField";

export const REQUEST_KINDS = [
  "item",
  "ship",
  "cargo",
  "resupply",
  "rearm",
  "refuel",
  "transport",
  "pickup",
  "recovery",
  "procurement",
  "personnel",
  "medical",
  "repair",
] as const;
export const PRIORITIES = ["low", "normal", "high", "critical"] as const;

const requestKey = (r: LogRequest) => r.id;

function RequestCard({
  r,
  children,
}: {
  r: LogRequest;
  children?: React.ReactNode;
}) {
  const { t, fmt } = useI18n();
  const c = useLog();
  const what = r.itemId ? c.itemName(r.itemId) : r.category;
  const held = c.l.reservations.filter((x) => x.requestId === r.id);
  return (
    <div
      className="cv-log-card"
      data-testid="log-request"
      data-status={r.status}
    >
      <div className="cv-log-card-head">
        <strong>{t(`log.kind.${r.kind}`)}</strong>
        <span>
          {fmt.number(num(r.quantity))} × {what}
        </span>
        <span className="cv-chip">
          {t(`ops.requests.priority.${r.priority}`)}
        </span>
        <span className="cv-chip" data-testid="log-request-status">
          {t(`log.status.${r.status}`)}
        </span>
        {r.destinationLocationId && (
          <span>→ {c.locationName(r.destinationLocationId)}</span>
        )}
      </div>
      <div className="cv-muted">
        {r.neededBy && (
          <>
            {t("log.requests.neededBy")} {fmt.dateTime(r.neededBy)} ·{" "}
          </>
        )}
        {t("log.requests.by", {
          name: c.nameOf(r.requesterId),
          when: r.createdAt ? fmt.relative(r.createdAt, c.now) : "",
        })}
      </div>
      {(r.notes || r.decisionNote) && (
        <div>
          {r.notes}
          {r.decisionNote && ` — ${r.decisionNote}`}
        </div>
      )}
      {num(r.approvedQuantity) > 0 && (
        <div data-testid="log-approved-of">
          {t("log.requests.approvedOf", {
            approved: fmt.number(num(r.approvedQuantity)),
            requested: fmt.number(num(r.quantity)),
          })}
        </div>
      )}
      {r.fulfillerId && (
        <div>
          {t("log.requests.fulfiller", { name: c.nameOf(r.fulfillerId) })}
        </div>
      )}
      {held.length > 0 && (
        <div className="cv-muted">
          {t("log.requests.reservationsFor")}{" "}
          {held
            .map(
              (x) =>
                `${fmt.number(num(x.quantity))} ${t(`log.reservation.status.${x.status}`)}`,
            )
            .join(", ")}
        </div>
      )}
      {children}
    </div>
  );
}

export function RequestsTab() {
  const { t } = useI18n();
  const c = useLog();
  const [creating, setCreating] = useState(false);
  if (creating) return <NewRequestForm onDone={() => setCreating(false)} />;
  const groups = requestGroups(c.l.logRequests);
  const status = (id: string, to: string) =>
    c.runner.run(() =>
      c.ops.write("ops.logistics.request.setStatus", { id, status: to }),
    );
  return (
    <div data-testid="log-requests">
      <div className="cv-log-toolbar">
        <NewButton
          label={t("log.requests.new")}
          testId="log-request-new"
          onClick={() => setCreating(true)}
        />
      </div>
      {groups.length === 0 && <Muted>{t("log.requests.empty")}</Muted>}
      {groups.map((g) => (
        <section
          key={g.status}
          className="cv-log-group"
          data-testid="log-request-group"
          data-status={g.status}
        >
          <h3>
            {t(`log.status.${g.status}`)} ({g.requests.length})
          </h3>
          <WindowedList
            items={g.requests}
            keyOf={requestKey}
            estimate={CARD_ESTIMATE}
            walk
            listProps={{ className: "cv-log-cards" }}
            itemProps={cardRow}
          >
            {(r) => {
              const can = requestActions(c.roles, r);
              const off = c.runner.busy || !c.online;
              return (
                <RequestCard key={r.id} r={r}>
                  <div className="cv-log-form-actions">
                    {can.resubmit && (
                      <Button
                        disabled={off}
                        onClick={() => status(r.id, "submitted")}
                      >
                        {t("log.requests.submit")}
                      </Button>
                    )}
                    {can.complete && (
                      <Button
                        disabled={off}
                        onClick={() => status(r.id, "completed")}
                      >
                        {t("log.requests.complete")}
                      </Button>
                    )}
                    {can.cancel && (
                      <Button
                        variant="danger"
                        disabled={off}
                        onClick={() => status(r.id, "cancelled")}
                        testId="log-request-cancel"
                      >
                        {t("log.requests.cancel")}
                      </Button>
                    )}
                  </div>
                </RequestCard>
              );
            }}
          </WindowedList>
        </section>
      ))}
    </div>
  );
}

export function ApprovalsTab() {
  const { t, fmt } = useI18n();
  const c = useLog();
  const [deciding, setDeciding] = useState<LogRequest | null>(null);
  const approver = mayApprove(c.roles);
  const queue = approvalQueue(c.l.logRequests);
  if (deciding)
    return <DecisionForm request={deciding} onDone={() => setDeciding(null)} />;
  const decide = (params: Record<string, unknown>) =>
    c.runner.run(() => c.ops.write("ops.logistics.request.decide", params));
  const off = c.runner.busy || !c.online;
  return (
    <div data-testid="log-approvals">
      {!approver && <Muted>{t("log.approvals.needsCapability")}</Muted>}
      {queue.length === 0 && <Muted>{t("log.approvals.empty")}</Muted>}
      <WindowedList
        items={queue}
        keyOf={requestKey}
        estimate={CARD_ESTIMATE}
        walk
        listProps={{ className: "cv-log-cards" }}
        itemProps={cardRow}
      >
        {(r) => (
          <RequestCard r={r}>
            {r.itemId && (
              <div className="cv-muted" data-testid="log-approval-available">
                {t("log.approvals.available", {
                  qty: fmt.number(itemAvailable(c.rows, r.itemId)),
                })}
              </div>
            )}
            {approver && (
              <div className="cv-log-form-actions">
                <Button
                  variant="primary"
                  disabled={off}
                  onClick={() => decide(quickDecision(r.id, "approved"))}
                  testId="log-approve"
                >
                  {t("log.approvals.approve")}
                </Button>
                <Button
                  disabled={off}
                  onClick={() => setDeciding(r)}
                  testId="log-decide"
                >
                  {t("log.approvals.partial")} / {t("log.approvals.substitute")}
                </Button>
                <Button
                  variant="danger"
                  disabled={off}
                  onClick={() => decide(quickDecision(r.id, "denied"))}
                >
                  {t("log.approvals.deny")}
                </Button>
                <Button
                  disabled={off}
                  onClick={() =>
                    decide(quickDecision(r.id, "clarification_required"))
                  }
                >
                  {t("log.approvals.clarify")}
                </Button>
              </div>
            )}
          </RequestCard>
        )}
      </WindowedList>
    </div>
  );
}

function DecisionForm({
  request,
  onDone,
}: {
  request: LogRequest;
  onDone(): void;
}) {
  const { t } = useI18n();
  const c = useLog();
  const requested = num(request.quantity);
  const [quantity, setQuantity] = useState(requested);
  const [substituteItemId, setSubstitute] = useState("");
  const [fulfillerId, setFulfiller] = useState("");
  const [note, setNote] = useState("");
  const people = participantAccounts(c.ops.data.participations);
  const ok = Number.isFinite(quantity) && quantity > 0 && quantity <= requested;
  return (
    <form
      className="cv-log-form"
      data-testid="log-decision-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (!ok) return;
        c.runner.run(
          () =>
            c.ops.write(
              "ops.logistics.request.decide",
              decisionParams(request, {
                quantity,
                substituteItemId,
                fulfillerId,
                note,
              }),
            ),
          onDone,
        );
      }}
    >
      <h3>
        {t(`log.kind.${request.kind}`)} ·{" "}
        {request.itemId ? c.itemName(request.itemId) : request.category}
      </h3>
      <NumberInput
        label={t("log.approvals.partialQty")}
        value={quantity}
        min={0}
        max={requested}
        onChange={setQuantity}
        testId="log-decision-quantity"
      />
      <Choice
        label={t("log.approvals.substitute")}
        value={substituteItemId}
        onChange={setSubstitute}
        options={[
          ["", t("log.approvals.noSubstitute")],
          ...c.l.items
            .filter((i) => i.id !== request.itemId)
            .map((i) => [i.id, i.name] as const),
        ]}
      />
      <Choice
        label={t("log.approvals.fulfiller")}
        value={fulfillerId}
        onChange={setFulfiller}
        options={[
          ["", t("log.approvals.noFulfiller")],
          ...people.map((id) => [id, c.nameOf(id)] as const),
        ]}
      />
      <TextInput
        label={t("log.approvals.note")}
        value={note}
        onChange={setNote}
        maxLength={200}
      />
      <FormActions
        submit={t("log.approvals.approve")}
        testId="log-decision-submit"
        ready={ok}
        onCancel={onDone}
      />
    </form>
  );
}

function NewRequestForm({ onDone }: { onDone(): void }) {
  const { t } = useI18n();
  const c = useLog();
  const [kind, setKind] = useState("item");
  const [itemId, setItemId] = useState("");
  const [category, setCategory] = useState("");
  const [quantity, setQuantity] = useState(1);
  const [priority, setPriority] = useState("normal");
  const [neededBy, setNeededBy] = useState("");
  const [destination, setDestination] = useState("");
  const [operationId, setOperationId] = useState("");
  const [requirementId, setRequirementId] = useState("");
  const [notes, setNotes] = useState("");
  const [substitutesOk, setSubstitutes] = useState(false);
  const requirements = c.l.requirements.filter(
    (r) => r.operationId === operationId,
  );
  const ready = newRequestReady({ quantity, itemId, category });
  return (
    <form
      className="cv-log-form"
      data-testid="log-request-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (!ready) return;
        c.runner.run(
          () =>
            c.ops.write("ops.logistics.request.create", {
              operationId,
              requirementId,
              kind,
              itemId,
              category: category.trim(),
              quantity,
              neededBy: localToUtc(neededBy),
              destinationLocationId: destination,
              priority,
              notes: notes.trim(),
              substitutesOk,
            }),
          onDone,
        );
      }}
    >
      <h3>{t("log.requests.new")}</h3>
      <Choice
        label={t("log.requests.kind")}
        value={kind}
        onChange={setKind}
        options={REQUEST_KINDS.map((k) => [k, t(`log.kind.${k}`)] as const)}
      />
      <Choice
        label={t("log.requests.item")}
        value={itemId}
        testId="log-request-item"
        onChange={(id) => {
          setItemId(id);
          const item = c.l.items.find((i) => i.id === id);
          if (item) setCategory(item.category);
        }}
        options={[["", "—"], ...c.l.items.map((i) => [i.id, i.name] as const)]}
      />
      <TextInput
        label={t("log.requests.byCategory")}
        value={category}
        onChange={setCategory}
        maxLength={60}
      />
      <NumberInput
        label={t("log.requests.quantity")}
        value={quantity}
        min={0}
        onChange={setQuantity}
        testId="log-request-quantity"
      />
      <Choice
        label={t("log.requests.priority")}
        value={priority}
        onChange={setPriority}
        options={PRIORITIES.map(
          (p) => [p, t(`ops.requests.priority.${p}`)] as const,
        )}
      />
      <DateTimeField
        label={t("log.requests.neededBy")}
        value={neededBy}
        onChange={setNeededBy}
      />
      <Choice
        label={t("log.requests.destination")}
        value={destination}
        onChange={setDestination}
        options={[
          ["", "—"],
          ...c.l.locations.map((x) => [x.id, x.name] as const),
        ]}
      />
      <Choice
        label={t("log.requests.operation")}
        value={operationId}
        onChange={(id) => {
          setOperationId(id);
          setRequirementId("");
        }}
        options={[
          ["", "—"],
          ...c.ops.data.operations.map((o) => [o.id, o.name] as const),
        ]}
      />
      <Choice
        label={t("log.requests.requirement")}
        value={requirementId}
        disabled={!operationId}
        onChange={(id) => {
          setRequirementId(id);
          const r = requirements.find((x) => x.id === id);
          if (!r) return;
          if (r.itemId) setItemId(r.itemId);
          if (r.stagingLocationId) setDestination(r.stagingLocationId);
          setQuantity(num(r.quantity));
        }}
        options={[
          ["", "—"],
          ...requirements.map((r) => [r.id, r.label] as const),
        ]}
      />
      <TextInput
        label={t("log.requests.notes")}
        value={notes}
        onChange={setNotes}
        maxLength={400}
      />
      <label className="cv-log-check">
        <input
          type="checkbox"
          checked={substitutesOk}
          onChange={(e) => setSubstitutes(e.target.checked)}
        />{" "}
        {t("log.requests.substitutes")}
      </label>
      <FormActions
        submit={t("log.requests.submit")}
        testId="log-request-submit"
        ready={ready}
        onCancel={onDone}
      />
    </form>
  );
}
