import { useState } from "react";
import { localToUtc } from "../../base/ops/page";
import type { Transfer } from "../../base/logistics/records";
import { num } from "../../base/logistics/records";
import {
  deliveredList,
  linesOf,
  mayCreateTransfer,
  mayWorkTransfer,
  owedLines,
  participantAccounts,
  pickableReservations,
  sourceOfReservation,
  transferOffer,
  transferProgress,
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

const transferKey = (x: Transfer) => x.id;

export function TransfersTab() {
  const { t } = useI18n();
  const c = useLog();
  const [creating, setCreating] = useState(false);
  const [verifying, setVerifying] = useState<Transfer | null>(null);
  if (creating) return <NewTransferForm onDone={() => setCreating(false)} />;
  if (verifying)
    return (
      <VerifyForm transfer={verifying} onDone={() => setVerifying(null)} />
    );
  return (
    <div data-testid="log-transfers">
      {mayCreateTransfer(c.roles, c.l.reservations) && (
        <div className="cv-log-toolbar">
          <NewButton
            label={t("log.transfers.new")}
            testId="log-transfer-new"
            onClick={() => setCreating(true)}
          />
        </div>
      )}
      {c.l.transfers.length === 0 && <Muted>{t("log.transfers.empty")}</Muted>}
      <WindowedList
        items={c.l.transfers}
        keyOf={transferKey}
        estimate={CARD_ESTIMATE}
        walk
        listProps={{ className: "cv-log-cards" }}
        itemProps={cardRow}
      >
        {(x) => <TransferCard transfer={x} onVerify={() => setVerifying(x)} />}
      </WindowedList>
    </div>
  );
}

function TransferCard({
  transfer: x,
  onVerify,
}: {
  transfer: Transfer;
  onVerify(): void;
}) {
  const { t, fmt } = useI18n();
  const c = useLog();
  const [confirmLost, setConfirmLost] = useState(false);
  const offer = transferOffer(x.status);
  const works = mayWorkTransfer(c.roles, x);
  const progress = transferProgress(x.status);
  const off = c.runner.busy || !c.online;
  const move = (status: string) =>
    c.runner.run(() =>
      c.ops.write("ops.logistics.transfer.setStatus", {
        id: x.id,
        status,
        delivered: [],
      }),
    );
  const unit = c.ops.data.units.find((u) => u.id === x.escortUnitId);
  return (
    <div
      className="cv-log-card"
      data-testid="log-transfer"
      data-status={x.status}
    >
      <div className="cv-log-card-head">
        <span className="cv-chip" data-testid="log-transfer-status">
          {t(`log.transfer.status.${x.status}`)}
        </span>
        <strong>
          {x.sourceLocationId ? c.locationName(x.sourceLocationId) : "—"} →{" "}
          {x.destinationLocationId
            ? c.locationName(x.destinationLocationId)
            : "—"}
        </strong>
        {x.carrierLabel && <span>{x.carrierLabel}</span>}
        {Array.isArray(x.crewIds) && x.crewIds.length > 0 && (
          <span>{x.crewIds.map((id) => c.nameOf(id)).join(", ")}</span>
        )}
        {unit && <span>{unit.name}</span>}
        {x.eta && (
          <span>
            {t("log.transfers.eta")} {fmt.dateTime(x.eta)}
          </span>
        )}
      </div>
      <div
        className="cv-log-progress"
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={progress}
        aria-label={t(`log.transfer.status.${x.status}`)}
      >
        <span style={{ width: `${progress}%` }} />
      </div>
      <ul className="cv-log-list">
        {linesOf(x).map((line) => (
          <li key={line.reservationId}>
            {fmt.number(num(line.quantity))} × {c.itemName(line.itemId)}
            {num(line.deliveredQuantity) > 0 &&
              ` (${fmt.number(num(line.deliveredQuantity))})`}
          </li>
        ))}
      </ul>
      {x.notes && <div className="cv-muted">{x.notes}</div>}
      {works && (
        <div className="cv-log-form-actions">
          {offer.advance && (
            <Button
              variant="primary"
              disabled={off}
              onClick={() => move(offer.advance!)}
              testId="log-transfer-advance"
            >
              {t("log.transfers.advance", {
                status: t(`log.transfer.status.${offer.advance}`),
              })}
            </Button>
          )}
          {offer.verify && (
            <Button
              variant="primary"
              disabled={off}
              onClick={onVerify}
              testId="log-transfer-verify"
            >
              {t("log.transfers.deliver")}
            </Button>
          )}
          {offer.cancel && (
            <Button disabled={off} onClick={() => move("cancelled")}>
              {t("log.transfers.cancel")}
            </Button>
          )}
          {offer.lost &&
            (confirmLost ? (
              <>
                <span className="cv-text-warning">
                  {t("log.transfers.lostConfirm")}
                </span>
                <Button
                  variant="danger"
                  disabled={off}
                  onClick={() => move("lost")}
                  testId="log-transfer-lost-confirm"
                >
                  {t("log.transfers.lost")}
                </Button>
                <Button onClick={() => setConfirmLost(false)}>
                  {t("common.cancel")}
                </Button>
              </>
            ) : (
              <Button
                variant="danger"
                disabled={off}
                onClick={() => setConfirmLost(true)}
              >
                {t("log.transfers.lost")}
              </Button>
            ))}
        </div>
      )}
    </div>
  );
}

function VerifyForm({
  transfer,
  onDone,
}: {
  transfer: Transfer;
  onDone(): void;
}) {
  const { t } = useI18n();
  const c = useLog();
  const lines = owedLines(transfer);
  const [typed, setTyped] = useState<Record<string, number>>({});
  return (
    <form
      className="cv-log-form"
      data-testid="log-verify-form"
      onSubmit={(e) => {
        e.preventDefault();
        c.runner.run(
          () =>
            c.ops.write("ops.logistics.transfer.setStatus", {
              id: transfer.id,
              status: "completed",
              delivered: deliveredList(lines, typed),
            }),
          onDone,
        );
      }}
    >
      <h3>{t("log.transfers.deliver")}</h3>
      {lines.map((l) => (
        <NumberInput
          key={l.reservationId}
          label={`${t("log.transfers.deliveredQty")} · ${c.itemName(l.itemId)}`}
          value={typed[l.reservationId] ?? l.owed}
          min={0}
          max={l.owed}
          onChange={(v) => setTyped({ ...typed, [l.reservationId]: v })}
          testId="log-verify-quantity"
        />
      ))}
      <FormActions
        submit={t("log.transfers.deliver")}
        testId="log-verify-submit"
        onCancel={onDone}
      />
    </form>
  );
}

function NewTransferForm({ onDone }: { onDone(): void }) {
  const { t, fmt } = useI18n();
  const c = useLog();
  const s = c.ops.data;
  const [source, setSource] = useState("");
  const [destination, setDestination] = useState("");
  const [operationId, setOperationId] = useState("");
  const [carrier, setCarrier] = useState("");
  const [carrierLabel, setCarrierLabel] = useState("");
  const [escort, setEscort] = useState("");
  const [eta, setEta] = useState("");
  const [crew, setCrew] = useState<string[]>([]);
  const [picked, setPicked] = useState<string[]>([]);
  const [notes, setNotes] = useState("");
  const ofOp = <T extends { operationId?: unknown }>(rows: T[]) =>
    operationId ? rows.filter((r) => r.operationId === operationId) : rows;
  const assets = ofOp(s.eventAssets);
  const units = ofOp(s.units);
  const pickable = pickableReservations(c.l, source);
  const people = participantAccounts(s.participations);
  const ready = destination !== "" && picked.length > 0;
  const toggle = (list: string[], id: string) =>
    list.includes(id) ? list.filter((x) => x !== id) : [...list, id];
  return (
    <form
      className="cv-log-form"
      data-testid="log-transfer-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (!ready) return;
        c.runner.run(
          () =>
            c.ops.write("ops.logistics.transfer.create", {
              operationId,
              sourceLocationId: source,
              destinationLocationId: destination,
              carrierAssetId: carrier,
              carrierLabel: carrierLabel.trim(),
              crewIds: crew,
              escortUnitId: escort,
              notes: notes.trim(),
              eta: localToUtc(eta),
              reservationIds: picked,
            }),
          onDone,
        );
      }}
    >
      <h3>{t("log.transfers.new")}</h3>
      <Choice
        label={t("log.transfers.source")}
        value={source}
        onChange={(v) => {
          setSource(v);
          setPicked([]);
        }}
        options={[
          ["", "—"],
          ...c.l.locations.map((x) => [x.id, x.name] as const),
        ]}
      />
      <Choice
        label={t("log.transfers.destination")}
        value={destination}
        onChange={setDestination}
        testId="log-transfer-destination"
        options={[
          ["", "—"],
          ...c.l.locations.map((x) => [x.id, x.name] as const),
        ]}
      />
      <Choice
        label={t("log.requests.operation")}
        value={operationId}
        onChange={setOperationId}
        options={[
          ["", "—"],
          ...s.operations.map((o) => [o.id, o.name] as const),
        ]}
      />
      <Choice
        label={t("log.transfers.carrier")}
        value={carrier}
        onChange={(id) => {
          setCarrier(id);
          const asset = assets.find((a) => a.id === id);
          if (asset) setCarrierLabel(asset.label);
        }}
        options={[["", "—"], ...assets.map((a) => [a.id, a.label] as const)]}
      />
      <TextInput
        label={t("log.transfers.carrier")}
        value={carrierLabel}
        onChange={setCarrierLabel}
        maxLength={80}
      />
      <Choice
        label={t("log.transfers.escort")}
        value={escort}
        onChange={setEscort}
        options={[["", "—"], ...units.map((u) => [u.id, u.name] as const)]}
      />
      <DateTimeField
        label={t("log.transfers.eta")}
        value={eta}
        onChange={setEta}
      />
      {people.length > 0 && (
        <fieldset className="cv-log-fieldset">
          <legend>{t("log.transfers.crew")}</legend>
          {people.map((id) => (
            <label key={id} className="cv-log-check">
              <input
                type="checkbox"
                checked={crew.includes(id)}
                onChange={() => setCrew(toggle(crew, id))}
              />{" "}
              {c.nameOf(id)}
            </label>
          ))}
        </fieldset>
      )}
      <fieldset
        className="cv-log-fieldset"
        data-testid="log-transfer-reservations"
      >
        <legend>{t("log.transfers.pickReservations")}</legend>
        {pickable.length === 0 && (
          <Muted>{t("log.transfers.noReservations")}</Muted>
        )}
        {pickable.map((r) => (
          <label key={r.id} className="cv-log-check">
            <input
              type="checkbox"
              checked={picked.includes(r.id)}
              data-testid="log-transfer-pick"
              onChange={() => {
                if (!source && !picked.includes(r.id))
                  setSource(sourceOfReservation(c.l, r));
                setPicked(toggle(picked, r.id));
              }}
            />{" "}
            {fmt.number(num(r.quantity))} × {c.itemName(r.itemId)} ·{" "}
            {c.locationName(sourceOfReservation(c.l, r))}
          </label>
        ))}
      </fieldset>
      <TextInput
        label={t("log.transfers.notes")}
        value={notes}
        onChange={setNotes}
        maxLength={400}
      />
      <FormActions
        submit={t("log.transfers.create")}
        testId="log-transfer-create"
        ready={ready}
        onCancel={onDone}
      />
    </form>
  );
}
