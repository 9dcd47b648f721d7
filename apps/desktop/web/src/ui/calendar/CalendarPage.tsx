import { labelOf } from "../../base/i18n/label";
import { useEffect, useMemo, useReducer, useState } from "react";
import type { OpsClient } from "../../base/ops/client";
import type { Roles } from "../../base/ops/page";
import { opsErrorSentence } from "../../base/ops/rules";
import {
  type CalendarEntry,
  type Scope,
  agenda,
  calendarEntries,
  inScope,
  monthDays,
  moveCursor,
  placeEntries,
  weekDays,
} from "../../base/schedule/calendar";
import type { ScheduleClient } from "../../base/schedule/client";
import {
  dayKey,
  firstOfMonth,
  monthOf,
  systemZone,
  zoneLabel,
} from "../../base/schedule/zones";
import { parseTimestamp } from "../../base/time";
import { useI18n } from "../context";
import { Button, ErrorText, Muted } from "../kit/basics";
import { Drawers } from "./drawers";
import { dayName, timeIn } from "./format";
import { type CalContext, CalProvider, type Drawer, useCal } from "./shared";
import { Select } from "../kit/Select";

export interface CalendarPageProps {
  ops: OpsClient;
  schedule: ScheduleClient;
  subscribe(listener: () => void): () => void;
  online: boolean;
  roles: Roles;
  nameOf(accountId: string): string;
  openRoster(operationId: string): void;
  /** A fixed current time and zone in place of the clock and the system's zone. */
  now?: number;
  zone?: string;
}

type View = "month" | "week" | "agenda";

const DOT: Record<string, string> = {
  live: "success",
  staging: "warning",
  cancelled: "muted",
  completed: "cyan",
};

const toneOf = (e: CalendarEntry) =>
  e.kind === "blackout"
    ? "danger"
    : e.kind === "operation"
      ? (DOT[e.status] ?? "text")
      : "muted";

export function CalendarPage(props: CalendarPageProps) {
  const { ops, schedule, online, roles, subscribe } = props;
  const { t, locale } = useI18n();
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  useEffect(() => subscribe(refresh), [subscribe]);
  const [, tick] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    if (props.now !== undefined) return;
    const timer = setInterval(tick, 60_000);
    return () => clearInterval(timer);
  }, [props.now]);
  const now = props.now ?? Date.now();
  const zone = props.zone ?? systemZone();
  const today = dayKey(now, zone);
  const [view, setView] = useState<View>("month");
  const [scope, setScope] = useState<Scope>("all");
  const [cursor, setCursor] = useState(today);
  const [drawer, setDrawer] = useState<Drawer | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const manager = roles.hasCapability("manageOperations");

  const entries = useMemo(
    () =>
      calendarEntries(ops.data, schedule.data, {
        selfId: roles.selfId,
        manager,
      }).filter((e) => inScope(e, scope)),
    [ops.data, schedule.data, roles.selfId, manager, scope],
  );

  const ctx: CalContext = {
    ops,
    schedule,
    roles,
    manager,
    online,
    now,
    zone,
    nameOf: props.nameOf,
    open: setDrawer,
    openRoster: props.openRoster,
    runner: {
      busy,
      run(call, then) {
        setBusy(true);
        setError(null);
        call()
          .then(() => then?.())
          .catch((e: unknown) => setError(opsErrorSentence(e, t)))
          .finally(() => setBusy(false));
      },
    },
  };

  if (!online)
    return (
      <div className="cv-cal" data-testid="calendar-page">
        <Muted>{t("common.offline")}</Muted>
      </div>
    );

  const openEntry = (e: CalendarEntry) => {
    if (e.kind === "operation")
      setDrawer({ kind: "staffing", operationId: e.operationId });
    else if (e.kind === "planned")
      setDrawer({ kind: "occurrence", occurrenceId: e.occurrenceId });
    else if (e.kind === "absence") setDrawer({ kind: "availability" });
    else if (manager) setDrawer({ kind: "blackouts" });
  };

  const heading =
    view === "agenda"
      ? t("cal.agenda.title")
      : dayName(firstOfMonth(cursor), locale, {
          month: "long",
          year: "numeric",
        });

  return (
    <CalProvider value={ctx}>
      <div className="cv-cal" data-testid="calendar-page">
        <div className="cv-cal-main">
          <div className="cv-cal-toolbar">
            <div className="cv-seg" role="group" aria-label={t("cal.view")}>
              {(["month", "week", "agenda"] as const).map((v) => (
                <button
                  key={v}
                  type="button"
                  className={view === v ? "cv-seg-on" : undefined}
                  aria-pressed={view === v}
                  onClick={() => setView(v)}
                  data-testid={`cal-view-${v}`}
                >
                  {t(`cal.view.${v}`)}
                </button>
              ))}
            </div>
            <Select
              className="gu-input cv-cal-scope"
              aria-label={t("cal.scope")}
              value={scope}
              onChange={(v) => setScope(v as Scope)}
              data-testid="cal-scope"
            >
              {(["all", "mine", "training"] as const).map((s) => (
                <option key={s} value={s}>
                  {t(`cal.scope.${s}`)}
                </option>
              ))}
            </Select>
            <Button
              label={t("cal.prev")}
              onClick={() => setCursor(moveCursor(cursor, view, -1))}
              testId="cal-prev"
            >
              ‹
            </Button>
            <Button onClick={() => setCursor(today)} testId="cal-today">
              {t("cal.today")}
            </Button>
            <Button
              label={t("cal.next")}
              onClick={() => setCursor(moveCursor(cursor, view, 1))}
              testId="cal-next"
            >
              ›
            </Button>
            <h2 className="cv-cal-heading" data-testid="cal-heading">
              {heading}
            </h2>
            <span className="cv-muted" data-testid="cal-zone">
              {zoneLine(t, zone, zoneLabel(now, zone, locale))}
            </span>
            {/* The planning buttons stay together at the right, also when
                a narrow window moves them to their own row. */}
            <div className="cv-cal-tools">
              <Button
                onClick={() => setDrawer({ kind: "availability" })}
                testId="cal-my-availability"
              >
                {t("cal.myAvailability")}
              </Button>
              {manager && (
                <>
                  <Button
                    variant="primary"
                    onClick={() =>
                      setDrawer({ kind: "series", seriesId: null })
                    }
                    testId="cal-new-series"
                  >
                    {t("cal.newSeries")}
                  </Button>
                  <Button
                    onClick={() => setDrawer({ kind: "blackouts" })}
                    testId="cal-blackouts"
                  >
                    {t("cal.blackouts")}
                  </Button>
                </>
              )}
            </div>
          </div>
          <ErrorText testId="cal-error">{error}</ErrorText>
          {view === "agenda" ? (
            <Agenda entries={entries} onOpen={openEntry} />
          ) : (
            <Grid
              days={view === "month" ? monthDays(cursor) : weekDays(cursor)}
              month={view === "month" ? monthOf(cursor) : null}
              today={today}
              entries={entries}
              perDay={view === "month" ? 3 : 8}
              onOpen={openEntry}
            />
          )}
          <p className="cv-muted cv-cal-sources" data-testid="cal-sources">
            {t("cal.sources", {
              schedule: schedule.data.seq,
              ops: ops.data.seq,
            })}
          </p>
        </div>
        {drawer && <Drawers drawer={drawer} />}
      </div>
    </CalProvider>
  );
}

function EntryLine({
  e,
  zone,
  onOpen,
}: {
  e: CalendarEntry;
  zone: string;
  onOpen(e: CalendarEntry): void;
}) {
  const { t, locale } = useI18n();
  const timed = e.kind === "operation" || e.kind === "planned";
  const time = timed ? timeIn(e.startsAt, zone) : "—";
  const start = parseTimestamp(e.startsAt);
  const source =
    e.sourceTz && start !== null
      ? ` (${timeIn(e.startsAt, e.sourceTz)} ${zoneLabel(start, e.sourceTz, locale)})`
      : "";
  const title =
    e.title || (e.kind === "absence" ? t("cal.availability.absence") : "");
  return (
    <button
      type="button"
      className="cv-cal-entry"
      title={`${title} · ${time}${source}`}
      onClick={() => onOpen(e)}
      data-testid="cal-entry"
      data-kind={e.kind}
      data-entry-id={e.id}
    >
      <span className="cv-cal-dot" data-tone={toneOf(e)} aria-hidden="true" />
      <span className="cv-cal-time">{time}</span>
      <span className="cv-cal-title">{title}</span>
      {e.kind === "operation" && e.mine && (
        <span aria-label={t("cal.mine")} title={t("cal.mine")}>
          {" ●"}
        </span>
      )}
    </button>
  );
}

function Grid({
  days,
  month,
  today,
  entries,
  perDay,
  onOpen,
}: {
  days: string[];
  month: string | null;
  today: string;
  entries: CalendarEntry[];
  perDay: number;
  onOpen(e: CalendarEntry): void;
}) {
  const { locale } = useI18n();
  const zone = useZone();
  const placed = placeEntries(entries, days, zone);
  return (
    <div
      className="cv-cal-grid"
      data-view={month ? "month" : "week"}
      role="grid"
      data-testid="cal-grid"
    >
      <div role="row" className="cv-cal-row">
        {days.slice(0, 7).map((d) => (
          <div key={d} role="columnheader" className="cv-cal-head">
            {dayName(d, locale, { weekday: "short" })}
          </div>
        ))}
      </div>
      {Array.from({ length: days.length / 7 }, (_, w) => (
        <div role="row" className="cv-cal-row" key={w}>
          {days.slice(w * 7, w * 7 + 7).map((d) => {
            const list = placed.get(d) ?? [];
            return (
              <div
                key={d}
                role="gridcell"
                className="cv-cal-cell"
                data-testid="cal-day"
                data-day={d}
                data-outside={
                  month !== null && monthOf(d) !== month ? "true" : undefined
                }
                aria-current={d === today ? "date" : undefined}
              >
                <div className="cv-cal-daynum">
                  {Number(d.slice(8))}
                  {list.length > perDay && (
                    <span className="cv-muted"> +{list.length - perDay}</span>
                  )}
                </div>
                {list.slice(0, perDay).map((e) => (
                  <EntryLine key={e.id} e={e} zone={zone} onOpen={onOpen} />
                ))}
              </div>
            );
          })}
        </div>
      ))}
    </div>
  );
}

function Agenda({
  entries,
  onOpen,
}: {
  entries: CalendarEntry[];
  onOpen(e: CalendarEntry): void;
}) {
  const { t, locale } = useI18n();
  const zone = useZone();
  const now = useNow();
  const groups = agenda(entries, now, zone);
  if (groups.length === 0) return <Muted>{t("cal.empty")}</Muted>;
  return (
    <div className="cv-cal-agenda" data-testid="cal-agenda">
      {groups.map((g) => (
        <section key={g.day}>
          <h3>
            {dayName(g.day, locale, {
              weekday: "long",
              day: "numeric",
              month: "long",
            })}
          </h3>
          <ul>
            {g.entries.map((e) => {
              const start = parseTimestamp(e.startsAt);
              return (
                <li key={e.id} className="cv-cal-agenda-entry">
                  <EntryLine e={e} zone={zone} onOpen={onOpen} />
                  {e.sourceTz && e.sourceTz !== zone && start !== null && (
                    <span className="cv-muted">
                      {timeIn(e.startsAt, e.sourceTz)}{" "}
                      {zoneLabel(start, e.sourceTz, locale)}
                    </span>
                  )}
                  {e.kind === "operation" && (
                    <span className="cv-chip">
                      {labelOf(t, "ops.status.", e.status)}
                    </span>
                  )}
                  {e.kind === "planned" && (
                    <span className="cv-chip">{t("cal.planned")}</span>
                  )}
                  {e.rsvp && (
                    <span className="cv-chip">
                      {t(`ops.me.rsvp.${e.rsvp}`)}
                    </span>
                  )}
                </li>
              );
            })}
          </ul>
        </section>
      ))}
    </div>
  );
}

const useZone = () => useCal().zone;
const useNow = () => useCal().now;

// "Times in UTC (UTC)" says the zone twice; its label is added only when it
// tells something the zone's name does not.
function zoneLine(
  t: ReturnType<typeof useI18n>["t"],
  zone: string,
  label: string,
): string {
  return label === zone
    ? t("cal.zoneOnly", { zone })
    : t("cal.zone", { zone, label });
}
