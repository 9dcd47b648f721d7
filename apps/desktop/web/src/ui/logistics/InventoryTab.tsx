import { useState } from "react";
import type { Item, Position } from "../../base/logistics/records";
import { num } from "../../base/logistics/records";
import {
  STOCK_VIEWS,
  type StockFilter,
  type StockRow,
  PICKABLE_KINDS,
  countDefault,
  countQuantity,
  isSerialized,
  itemFromPick,
  itemParams,
  mayEditItem,
  mayManage,
  mayReserve,
  ownContribution,
  releasable,
  requestsForReserve,
  reserveDefault,
  rowPasses,
  stocklessItems,
} from "../../base/logistics/rules";
import { CatalogPicker } from "../catalog/CatalogPicker";
import { PriceView } from "../catalog/PriceView";
import { type CatalogSource, useCatalog } from "../catalog/useCatalog";
import { useI18n } from "../context";
import { Button, Muted } from "../kit/basics";
import { Choice, NumberInput, TextInput, useLog, FormActions } from "./shared";
import { Select } from "../kit/Select";
import { WindowedRows } from "../kit/WindowedRows";

type TableRow =
  { kind: "stock"; row: StockRow } | { kind: "stockless"; item: Item };

const tableKey = (r: TableRow) =>
  r.kind === "stock" ? `pos:${r.row.position.id}` : `item:${r.item.id}`;

type Open =
  | { form: "item"; item: Item | null }
  | { form: "count"; item: Item; position: Position | null }
  | { form: "reserve"; row: StockRow }
  | null;

/** The inventory, or (contributors) the member's own contributed items. */
export function InventoryTab({ contributors }: { contributors: boolean }) {
  const { t, fmt } = useI18n();
  const c = useLog();
  const { l, rows, roles } = c;
  const [filter, setFilter] = useState<StockFilter>({
    query: "",
    category: "",
    locationId: "",
    view: contributors ? "memberContributed" : "all",
  });
  const [open, setOpen] = useState<Open>(null);
  const manager = mayManage(roles);
  const own = (item: Item) => ownContribution(item, roles.selfId);
  const scoped = contributors ? rows.filter((r) => own(r.item)) : rows;
  const shown = scoped.filter((r) => rowPasses(r, filter, l.reservations));
  const q = filter.query.trim().toLowerCase();
  const stockless = stocklessItems(l).filter(
    (i) =>
      (!contributors || own(i)) && (!q || i.name.toLowerCase().includes(q)),
  );
  const categories = [...new Set(rows.map((r) => r.item.category))].filter(
    Boolean,
  );
  const nothing =
    scoped.length === 0 &&
    stocklessItems(l).filter((i) => !contributors || own(i)).length === 0;

  if (open?.form === "item")
    return (
      <ItemForm
        item={open.item}
        contributors={contributors}
        onDone={() => setOpen(null)}
      />
    );
  if (open?.form === "count")
    return (
      <CountForm
        item={open.item}
        position={open.position}
        onDone={() => setOpen(null)}
      />
    );
  if (open?.form === "reserve")
    return <ReserveForm row={open.row} onDone={() => setOpen(null)} />;

  const editable = (item: Item) => mayEditItem(roles, item);
  return (
    <div data-testid={contributors ? "log-contributors" : "log-inventory"}>
      {contributors && <Muted>{t("log.contributors.hint")}</Muted>}
      <div className="cv-log-toolbar">
        <input
          className="gu-input"
          type="search"
          placeholder={t("log.inventory.search")}
          aria-label={t("log.inventory.search")}
          value={filter.query}
          onChange={(e) => setFilter({ ...filter, query: e.target.value })}
        />
        <Select
          className="gu-input"
          aria-label={t("log.inventory.col.category")}
          value={filter.category}
          onChange={(v) => setFilter({ ...filter, category: v })}
        >
          <option value="">{t("log.inventory.allCategories")}</option>
          {categories.map((x) => (
            <option key={x} value={x}>
              {x}
            </option>
          ))}
        </Select>
        <Select
          className="gu-input"
          aria-label={t("log.inventory.col.location")}
          value={filter.locationId}
          onChange={(v) => setFilter({ ...filter, locationId: v })}
        >
          <option value="">{t("log.inventory.allLocations")}</option>
          {l.locations.map((x) => (
            <option key={x.id} value={x.id}>
              {x.name}
            </option>
          ))}
        </Select>
        {!contributors && (
          <Select
            className="gu-input"
            aria-label={t("log.view.all")}
            value={filter.view}
            onChange={(v) =>
              setFilter({
                ...filter,
                view: v as StockFilter["view"],
              })
            }
            data-testid="log-view"
          >
            {STOCK_VIEWS.map((v) => (
              <option key={v} value={v}>
                {t(`log.view.${v}`)}
              </option>
            ))}
          </Select>
        )}
        {(manager || contributors) && (
          <Button
            variant="primary"
            disabled={!c.online}
            onClick={() => setOpen({ form: "item", item: null })}
            testId="log-add-item"
          >
            {"+ "}
            {contributors
              ? t("log.contributors.add")
              : t("log.inventory.addItem")}
          </Button>
        )}
      </div>
      {nothing ? (
        <Muted>
          {t(contributors ? "log.contributors.empty" : "log.inventory.empty")}
        </Muted>
      ) : shown.length === 0 && stockless.length === 0 ? (
        <Muted>{t("log.inventory.filtered")}</Muted>
      ) : (
        <div className="cv-log-scroll">
          <table
            className="cv-log-table"
            data-testid="log-stock-table"
            aria-rowcount={shown.length + stockless.length + 1}
          >
            <thead>
              <tr aria-rowindex={1}>
                {[
                  "item",
                  "category",
                  "tracking",
                  "quantity",
                  "available",
                  "reserved",
                  "checkedOut",
                  "location",
                  "owner",
                  "custodian",
                  "status",
                  "updated",
                ].map((col) => (
                  <th key={col} scope="col">
                    {t(`log.inventory.col.${col}`)}
                  </th>
                ))}
                <th scope="col">
                  <span className="cv-visually-hidden">
                    {t("log.inventory.count")}
                  </span>
                </th>
              </tr>
            </thead>
            <WindowedRows<TableRow>
              items={[
                ...shown.map((row) => ({ kind: "stock" as const, row })),
                ...stockless.map((item) => ({
                  kind: "stockless" as const,
                  item,
                })),
              ]}
              keyOf={tableKey}
              estimate={37}
              columns={13}
              rowProps={(x) =>
                x.kind === "stock"
                  ? {
                      "data-testid": "log-stock-row",
                      "data-item": x.row.item.name,
                    }
                  : { "data-testid": "log-stockless", "data-item": x.item.name }
              }
            >
              {(x) => {
                if (x.kind === "stockless") {
                  const item = x.item;
                  return (
                    <>
                      <td>
                        {editable(item) ? (
                          <button
                            type="button"
                            className="cv-link"
                            onClick={() => setOpen({ form: "item", item })}
                          >
                            {item.name}
                          </button>
                        ) : (
                          item.name
                        )}
                      </td>
                      <td>{item.category}</td>
                      <td>{t(`log.tracking.${item.tracking}`)}</td>
                      <td colSpan={9} className="cv-muted">
                        {t("log.inventory.noStock")}
                      </td>
                      <td className="cv-log-actions">
                        {editable(item) && (
                          <Button
                            disabled={!c.online}
                            onClick={() =>
                              setOpen({ form: "count", item, position: null })
                            }
                            testId="log-count"
                          >
                            {t("log.inventory.count")}
                          </Button>
                        )}
                      </td>
                    </>
                  );
                }
                const r = x.row;
                const p = r.position;
                const canEdit = editable(r.item);
                return (
                  <>
                    <td>
                      {canEdit ? (
                        <button
                          type="button"
                          className="cv-link"
                          onClick={() =>
                            setOpen({ form: "item", item: r.item })
                          }
                        >
                          {r.item.name}
                        </button>
                      ) : (
                        r.item.name
                      )}
                      {r.lowStock && (
                        <span
                          className="cv-text-warning"
                          title={t("log.inventory.lowStockFlag")}
                          aria-label={t("log.inventory.lowStockFlag")}
                        >
                          {" ▼"}
                        </span>
                      )}
                    </td>
                    <td>{r.item.category}</td>
                    <td>{t(`log.tracking.${r.item.tracking}`)}</td>
                    <td data-testid="log-stock-quantity">
                      {fmt.number(num(p.quantity))} {r.item.unitLabel}
                    </td>
                    <td data-testid="log-stock-available">
                      {fmt.number(r.available)}
                    </td>
                    <td>{fmt.number(num(p.reserved))}</td>
                    <td>{fmt.number(num(p.checkedOut))}</td>
                    <td>{r.location?.name ?? "—"}</td>
                    <td>
                      {r.item.ownerKind === "org"
                        ? t("log.owner.org")
                        : c.nameOf(r.item.ownerId)}
                    </td>
                    <td>{p.custodianId ? c.nameOf(p.custodianId) : "—"}</td>
                    <td>{t(`log.position.status.${p.status}`)}</td>
                    <td>
                      {p.updatedAt ? fmt.relative(p.updatedAt, c.now) : ""}
                    </td>
                    <td className="cv-log-actions">
                      {(canEdit || manager) && (
                        <Button
                          disabled={!c.online}
                          onClick={() =>
                            setOpen({
                              form: "count",
                              item: r.item,
                              position: p,
                            })
                          }
                          testId="log-count"
                        >
                          {t("log.inventory.count")}
                        </Button>
                      )}
                      {(canEdit || manager) && r.available > 0 && (
                        <Button
                          disabled={!c.online}
                          onClick={() => setOpen({ form: "reserve", row: r })}
                          testId="log-reserve"
                        >
                          {t("log.inventory.reserve")}
                        </Button>
                      )}
                    </td>
                  </>
                );
              }}
            </WindowedRows>
          </table>
        </div>
      )}
    </div>
  );
}

const AVAILABILITY = [
  "private",
  "visible",
  "by_request",
  "for_operations",
  "always",
] as const;

function ItemForm({
  item,
  contributors,
  onDone,
}: {
  item: Item | null;
  contributors: boolean;
  onDone(): void;
}) {
  const { t } = useI18n();
  const c = useLog();
  const memberOnly = contributors || !mayManage(c.roles);
  const [name, setName] = useState(item?.name ?? "");
  const [category, setCategory] = useState(item?.category ?? "");
  const [tracking, setTracking] = useState(item?.tracking ?? "fungible");
  const [unitLabel, setUnitLabel] = useState(item?.unitLabel ?? "units");
  const [ownerKind, setOwnerKind] = useState(
    item?.ownerKind ?? (memberOnly ? "member" : "org"),
  );
  const [availability, setAvailability] = useState(
    item?.availability ?? (memberOnly ? "for_operations" : "always"),
  );
  const [lowStock, setLowStock] = useState(num(item?.lowStock));
  const [notes, setNotes] = useState(item?.notes ?? "");
  const [linked, setLinked] = useState(item?.catalogEntityId ?? "");
  const [picking, setPicking] = useState(false);
  const save = () =>
    c.runner.run(
      () =>
        c.ops.write(
          "ops.logistics.item.upsert",
          itemParams({
            id: item?.id,
            name,
            category,
            tracking,
            unitLabel,
            ownerKind,
            availability,
            lowStock,
            notes,
            catalogEntityId: linked,
          }),
        ),
      onDone,
    );
  return (
    <form
      className="cv-log-form"
      data-testid="log-item-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (name.trim()) save();
      }}
    >
      <h3>{t("log.item.form")}</h3>
      {c.catalog && (
        <CatalogLink
          source={c.catalog}
          linked={linked}
          picking={picking}
          onPicking={setPicking}
          onUnlink={() => setLinked("")}
          onPick={(hit) => {
            const pick = itemFromPick(hit);
            setName(pick.name);
            setCategory(pick.category);
            if (pick.tracking) setTracking(pick.tracking);
            if (pick.unitLabel) setUnitLabel(pick.unitLabel);
            setLinked(pick.catalogEntityId);
            setPicking(false);
          }}
        />
      )}
      <TextInput
        label={t("log.item.name")}
        value={name}
        onChange={setName}
        maxLength={120}
        required
        testId="log-item-name"
      />
      <TextInput
        label={t("log.item.category")}
        value={category}
        onChange={setCategory}
        maxLength={60}
        testId="log-item-category"
      />
      <Choice
        label={t("log.item.tracking")}
        value={tracking}
        onChange={setTracking}
        options={[
          ["fungible", t("log.tracking.fungible")],
          ["serialized", t("log.tracking.serialized")],
        ]}
      />
      <TextInput
        label={t("log.item.unitLabel")}
        value={unitLabel}
        onChange={setUnitLabel}
        maxLength={20}
      />
      <Choice
        label={t("log.item.ownerKind")}
        value={ownerKind}
        onChange={setOwnerKind}
        disabled={memberOnly || item !== null}
        options={[
          ["org", t("log.owner.org")],
          ["member", t("log.owner.member")],
        ]}
      />
      <Choice
        label={t("log.item.availability")}
        value={availability}
        onChange={setAvailability}
        options={AVAILABILITY.map(
          (a) => [a, t(`profile.hangar.availability.${a}`)] as const,
        )}
      />
      <NumberInput
        label={t("log.item.lowStock")}
        value={lowStock}
        min={0}
        onChange={(v) => setLowStock(Math.max(0, v))}
      />
      <TextInput
        label={t("log.item.notes")}
        value={notes}
        onChange={setNotes}
        maxLength={400}
      />
      {ownerKind === "member" && <Muted>{t("log.item.contributeHint")}</Muted>}
      <FormActions
        submit={t("common.save")}
        testId="log-item-save"
        ready={name.trim() !== ""}
        onCancel={onDone}
      />
    </form>
  );
}

function CountForm({
  item,
  position,
  onDone,
}: {
  item: Item;
  position: Position | null;
  onDone(): void;
}) {
  const { t } = useI18n();
  const c = useLog();
  const serial = isSerialized(item);
  const [locationId, setLocationId] = useState(
    position?.locationId ?? c.l.locations[0]?.id ?? "",
  );
  const [custodian, setCustodian] = useState(
    position?.custodianId ?? (item.ownerKind === "member" ? item.ownerId : ""),
  );
  const [quantity, setQuantity] = useState(
    position ? num(position.quantity) : countDefault(item),
  );
  const [reason, setReason] = useState("");
  if (c.l.locations.length === 0)
    return (
      <div className="cv-log-form" data-testid="log-count-form">
        <h3>{t("log.count.title")}</h3>
        <Muted>{t("log.count.noLocations")}</Muted>
        <Button onClick={onDone}>{t("common.cancel")}</Button>
      </div>
    );
  return (
    <form
      className="cv-log-form"
      data-testid="log-count-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (!locationId) return;
        c.runner.run(
          () =>
            c.ops.write("ops.logistics.adjust", {
              itemId: item.id,
              locationId,
              custodianId: custodian.trim(),
              quantity: countQuantity(item, quantity),
              reason: reason.trim(),
            }),
          onDone,
        );
      }}
    >
      <h3>
        {t("log.count.title")} · {item.name}
      </h3>
      <Choice
        label={t("log.count.location")}
        value={locationId}
        onChange={setLocationId}
        options={c.l.locations.map((x) => [x.id, x.name] as const)}
        testId="log-count-location"
      />
      <TextInput
        label={t("log.count.custodian")}
        value={custodian}
        onChange={setCustodian}
        maxLength={80}
      />
      <NumberInput
        label={`${t("log.count.quantity")} (${item.unitLabel})`}
        value={quantity}
        min={0}
        max={serial ? 1 : undefined}
        step={serial ? 1 : undefined}
        onChange={(v) =>
          setQuantity(Number.isFinite(v) ? countQuantity(item, v) : v)
        }
        testId="log-count-quantity"
      />
      <TextInput
        label={t("log.count.reason")}
        value={reason}
        onChange={setReason}
        maxLength={120}
      />
      <Muted>{t("log.count.hint")}</Muted>
      <FormActions
        submit={t("log.count.submit")}
        testId="log-count-submit"
        ready={Number.isFinite(quantity)}
        onCancel={onDone}
      />
    </form>
  );
}

function ReserveForm({ row, onDone }: { row: StockRow; onDone(): void }) {
  const { t, fmt } = useI18n();
  const c = useLog();
  const serial = isSerialized(row.item);
  const [quantity, setQuantity] = useState(
    reserveDefault(row.item, row.available),
  );
  const [requestId, setRequestId] = useState("");
  const [destination, setDestination] = useState("");
  const [assignee, setAssignee] = useState("");
  const requests = requestsForReserve(c.l.logRequests, row.item.id);
  const held = c.l.reservations.filter((r) => r.positionId === row.position.id);
  return (
    <div className="cv-log-form" data-testid="log-reserve-form">
      <form
        onSubmit={(e) => {
          e.preventDefault();
          if (!mayReserve(quantity, row.available)) return;
          c.runner.run(
            () =>
              c.ops.write("ops.logistics.reserve", {
                positionId: row.position.id,
                quantity,
                requestId,
                destinationLocationId: destination,
                assigneeId: assignee.trim(),
              }),
            onDone,
          );
        }}
      >
        <h3>
          {t("log.reserve.title")} · {row.item.name}
        </h3>
        <Muted>
          {t("log.approvals.available", {
            qty: `${fmt.number(row.available)} ${row.item.unitLabel}`,
          })}
        </Muted>
        <NumberInput
          label={t("log.reserve.quantity")}
          value={quantity}
          min={0}
          max={row.available}
          step={serial ? 1 : undefined}
          onChange={setQuantity}
          testId="log-reserve-quantity"
        />
        <Choice
          label={t("log.reserve.forRequest")}
          value={requestId}
          onChange={setRequestId}
          testId="log-reserve-request"
          options={[
            ["", t("log.reserve.noRequest")],
            ...requests.map(
              (r) =>
                [
                  r.id,
                  `${t(`log.kind.${r.kind}`)} · ${fmt.number(num(r.approvedQuantity) || num(r.quantity))} · ${c.nameOf(r.requesterId)}`,
                ] as const,
            ),
          ]}
        />
        <Choice
          label={t("log.reserve.destination")}
          value={destination}
          onChange={setDestination}
          options={[
            ["", "—"],
            ...c.l.locations.map((x) => [x.id, x.name] as const),
          ]}
        />
        <TextInput
          label={t("log.reserve.assignee")}
          value={assignee}
          onChange={setAssignee}
          maxLength={80}
        />
        <FormActions
          submit={t("log.reserve.submit")}
          testId="log-reserve-submit"
          ready={mayReserve(quantity, row.available)}
          onCancel={onDone}
        />
      </form>
      {held.length > 0 && (
        <ul className="cv-log-list">
          {held.map((r) => (
            <li key={r.id}>
              {fmt.number(num(r.quantity))} ·{" "}
              {t(`log.reservation.status.${r.status}`)}
              {r.destinationLocationId &&
                ` · → ${c.locationName(r.destinationLocationId)}`}
              {r.assigneeId && ` · ${c.nameOf(r.assigneeId)}`}
              {releasable(r) && (
                <Button
                  disabled={c.runner.busy || !c.online}
                  onClick={() =>
                    c.runner.run(() =>
                      c.ops.write("ops.logistics.reservation.setStatus", {
                        id: r.id,
                        status: "released",
                      }),
                    )
                  }
                >
                  {t("log.reservation.release")}
                </Button>
              )}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

/** The item's link to the reference catalogue, its picker and compact prices. */
function CatalogLink({
  source,
  linked,
  picking,
  onPicking,
  onPick,
  onUnlink,
}: {
  source: CatalogSource;
  linked: string;
  picking: boolean;
  onPicking(open: boolean): void;
  onPick(hit: Parameters<typeof itemFromPick>[0]): void;
  onUnlink(): void;
}) {
  const { t } = useI18n();
  const { api, version } = useCatalog(source);
  return (
    <div className="cv-log-catalog" data-testid="log-item-catalog">
      {linked ? (
        <>
          <span className="cv-muted">
            {t("catalog.picker.linked", { id: linked })}
          </span>
          <div className="cv-log-form-actions">
            <Button onClick={() => onPicking(!picking)}>
              {t("catalog.picker.refresh")}
            </Button>
            <Button onClick={onUnlink}>{t("catalog.picker.unlink")}</Button>
          </div>
          <h4>{t("log.item.marketPrices")}</h4>
          <PriceView
            api={api}
            entityId={linked}
            providers={api.providers}
            version={version}
            compact
          />
        </>
      ) : (
        <Button
          onClick={() => onPicking(!picking)}
          testId="log-item-from-catalog"
        >
          {t("catalog.picker.fromCatalog")}
        </Button>
      )}
      {picking && (
        <CatalogPicker
          source={source}
          kinds={PICKABLE_KINDS}
          label={t("catalog.picker.fromCatalog")}
          onPick={onPick}
          testId="log-item-picker"
        />
      )}
    </div>
  );
}
