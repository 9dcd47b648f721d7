import { labelOf } from "../../base/i18n/label";
import { type ReactNode, useState } from "react";
import { useEffectOn } from "../kit/effectOn";
import {
  clamp,
  minutesOf,
  parseReminders,
  zoneSuggestions,
} from "../../base/schedule/calendar";
import type { Series, StaffingProjection } from "../../base/schedule/snapshot";
import { localInput, wallToIso, zoneLabel } from "../../base/schedule/zones";
import { parseTimestamp } from "../../base/time";
import { useI18n } from "../context";
import { Button, Field, IconButton, Muted } from "../kit/basics";
import { dayName, stamp, timeIn } from "./format";
import { type Drawer, useCal } from "./shared";
import { Select } from "../kit/Select";
import { TextField } from "../kit/TextField";
import { ComboField } from "../kit/Combobox";
import { DateField, DateTimeField, TimeField } from "../kit/DateField";

export function Drawers({ drawer }: { drawer: Drawer }) {
  switch (drawer.kind) {
    case "availability":
      return <AvailabilityDrawer />;
    case "series":
      return <SeriesDrawer seriesId={drawer.seriesId} />;
    case "occurrence":
      return <OccurrenceDrawer occurrenceId={drawer.occurrenceId} />;
    case "staffing":
      return <StaffingDrawer operationId={drawer.operationId} />;
    case "blackouts":
      return <BlackoutsDrawer />;
  }
}

function Shell({
  title,
  testId,
  children,
}: {
  title: string;
  testId: string;
  children: ReactNode;
}) {
  const { t } = useI18n();
  const c = useCal();
  return (
    <aside className="cv-cal-drawer" aria-label={title} data-testid={testId}>
      <div className="cv-cal-drawer-head">
        <h2>{title}</h2>
        <IconButton
          label={t("common.close")}
          onClick={() => c.open(null)}
          testId="cal-drawer-close"
        >
          ×
        </IconButton>
      </div>
      {children}
    </aside>
  );
}

function Input({ type = "text", ...field }: Parameters<typeof TextField>[0]) {
  return <TextField type={type} {...field} />;
}

function Pick({
  label,
  value,
  onChange,
  options,
  testId,
}: {
  label: string;
  value: string;
  onChange(v: string): void;
  options: readonly (readonly [string, string])[];
  testId?: string;
}) {
  return (
    <Field label={label}>
      {({ controlId }) => (
        <Select
          id={controlId}
          className="gu-input"
          value={value}
          onChange={(v) => onChange(v)}
          data-testid={testId}
        >
          {options.map(([v, text]) => (
            <option key={v} value={v}>
              {text}
            </option>
          ))}
        </Select>
      )}
    </Field>
  );
}

const WEEKDAYS = [1, 2, 3, 4, 5, 6, 7] as const;
/** A Monday-to-Sunday week for naming weekdays. */
const weekdayKey = (d: number) => `2026-01-${String(4 + d).padStart(2, "0")}`;
const hhmm = (m: number) =>
  `${String(Math.floor(m / 60)).padStart(2, "0")}:${String(m % 60).padStart(2, "0")}`;

function AvailabilityDrawer() {
  const { t, locale } = useI18n();
  const c = useCal();
  const rules = c.schedule.myAvailability(c.roles.selfId);
  const [weekday, setWeekday] = useState("1");
  const [from, setFrom] = useState("19:00");
  const [to, setTo] = useState("23:00");
  const [privacy, setPrivacy] = useState("org");
  const [absFrom, setAbsFrom] = useState("");
  const [absTo, setAbsTo] = useState("");
  const [note, setNote] = useState("");
  const [absPrivacy, setAbsPrivacy] = useState("org");
  const off = c.runner.busy || !c.online;
  const privacyOptions = [
    ["org", t("cal.privacy.org")],
    ["private", t("cal.privacy.private")],
  ] as const;
  return (
    <Shell title={t("cal.myAvailability")} testId="cal-availability">
      <Muted>{t("cal.availability.hint", { zone: c.zone })}</Muted>
      <h3>{t("cal.availability.rules")}</h3>
      {rules.length === 0 && <Muted>{t("cal.availability.none")}</Muted>}
      <ul className="cv-cal-list">
        {rules.map((r) => (
          <li key={r.id} data-testid="cal-rule">
            {r.kind === "absence"
              ? `${t("cal.availability.absence")} · ${stamp(r.startsAt, c.zone, locale)} → ${stamp(r.endsAt, c.zone, locale)}${r.note ? ` · ${r.note}` : ""}`
              : `${t(`cal.availability.kind.${r.kind}`)} · ${dayName(weekdayKey(r.weekday), locale, { weekday: "short" })} ${hhmm(r.startMinute)}–${hhmm(r.endMinute)} (${r.tz})`}{" "}
            <span
              className={
                r.privacy === "private" ? "cv-chip cv-text-warning" : "cv-chip"
              }
            >
              {t(`cal.privacy.${r.privacy === "private" ? "private" : "org"}`)}
            </span>
            <IconButton
              label={t("common.delete")}
              disabled={off}
              onClick={() =>
                c.runner.run(() => c.schedule.removeAvailability(r.id))
              }
            >
              ×
            </IconButton>
          </li>
        ))}
      </ul>
      <form
        className="cv-cal-form"
        onSubmit={(e) => {
          e.preventDefault();
          c.runner.run(() =>
            c.schedule.setAvailability({
              kind: "window",
              weekday: Number(weekday),
              startMinute: minutesOf(from),
              endMinute: minutesOf(to),
              tz: c.zone,
              privacy,
            }),
          );
        }}
      >
        <h3>{t("cal.availability.addWindow")}</h3>
        <Pick
          label={t("cal.availability.weekday")}
          value={weekday}
          onChange={setWeekday}
          options={WEEKDAYS.map(
            (d) =>
              [
                String(d),
                dayName(weekdayKey(d), locale, { weekday: "long" }),
              ] as const,
          )}
        />
        <TimeField label={t("cal.from")} value={from} onChange={setFrom} />
        <TimeField label={t("cal.to")} value={to} onChange={setTo} />
        <Pick
          label={t("cal.privacy")}
          value={privacy}
          onChange={setPrivacy}
          options={privacyOptions}
        />
        <Button type="submit" variant="primary" disabled={off}>
          {t("cal.availability.addWindow")}
        </Button>
      </form>
      <form
        className="cv-cal-form"
        onSubmit={(e) => {
          e.preventDefault();
          const startsAt = wallToIso(absFrom, c.zone);
          const endsAt = wallToIso(absTo, c.zone);
          if (!startsAt || !endsAt) return;
          c.runner.run(
            () =>
              c.schedule.setAvailability({
                kind: "absence",
                tz: c.zone,
                startsAt,
                endsAt,
                note: note.trim(),
                privacy: absPrivacy,
              }),
            () => {
              setAbsFrom("");
              setAbsTo("");
              setNote("");
            },
          );
        }}
      >
        <h3>{t("cal.availability.addAbsence")}</h3>
        <DateTimeField
          label={t("cal.from")}
          value={absFrom}
          onChange={setAbsFrom}
        />
        <DateTimeField label={t("cal.to")} value={absTo} onChange={setAbsTo} />
        <Input
          label={t("cal.availability.note")}
          value={note}
          onChange={setNote}
        />
        <Pick
          label={t("cal.privacy")}
          value={absPrivacy}
          onChange={setAbsPrivacy}
          options={privacyOptions}
        />
        <Button
          type="submit"
          variant="primary"
          disabled={off || !absFrom || !absTo}
        >
          {t("cal.availability.addAbsence")}
        </Button>
      </form>
    </Shell>
  );
}

const KINDS = [
  "operation",
  "training",
  "patrol",
  "mining",
  "salvage",
  "logistics",
  "social",
] as const;
const FREQS = ["once", "daily", "weekly", "monthly"] as const;

function SeriesDrawer({ seriesId }: { seriesId: string | null }) {
  const { t, locale } = useI18n();
  const c = useCal();
  const s: Series | undefined = seriesId
    ? c.schedule.seriesOf(seriesId)
    : undefined;
  const [name, setName] = useState(s?.name ?? "");
  const [kind, setKind] = useState(s?.kind ?? "operation");
  const [tz, setTz] = useState(s?.tz ?? c.zone);
  const [start, setStart] = useState(s?.startLocal ?? "");
  const [duration, setDuration] = useState(String(s?.durationMinutes ?? 120));
  const [freq, setFreq] = useState(s?.freq ?? "weekly");
  const [interval, setInterval] = useState(String(s?.interval ?? 1));
  const [days, setDays] = useState<number[]>(s?.byWeekday ?? []);
  const [until, setUntil] = useState(s?.untilLocal ?? "");
  const [count, setCount] = useState(String(s?.count ?? 0));
  const [capacity, setCapacity] = useState(String(s?.capacity ?? 0));
  const [minimum, setMinimum] = useState(String(s?.minParticipants ?? 0));
  const [deadline, setDeadline] = useState(String(s?.rsvpDeadlineMinutes ?? 0));
  const [reminders, setReminders] = useState(
    (s?.reminderMinutes ?? [60]).join(", "),
  );
  const [description, setDescription] = useState(s?.description ?? "");
  const [scope, setScope] = useState<"series" | "future">("series");
  const [fromDate, setFromDate] = useState("");
  const off = c.runner.busy || !c.online;
  const startLocal = start.slice(0, 16);
  const ready =
    name.trim() !== "" &&
    /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}$/.test(startLocal) &&
    (scope === "series" || fromDate !== "");
  const fields = () => ({
    name: name.trim(),
    kind,
    tz: tz.trim() || c.zone,
    startLocal,
    durationMinutes: clamp(Number(duration), 5, 10080, 120),
    freq,
    interval: freq === "once" ? 1 : clamp(Number(interval), 1, 52, 1),
    byWeekday: freq === "weekly" ? days : [],
    untilLocal: until,
    count: clamp(Number(count), 0, 100000, 0),
    capacity: clamp(Number(capacity), 0, 100000, 0),
    minParticipants: clamp(Number(minimum), 0, 100000, 0),
    rsvpDeadlineMinutes: clamp(Number(deadline), 0, 100000, 0),
    reminderMinutes: parseReminders(reminders),
    description: description.trim(),
  });
  const occurrences = s
    ? c.schedule.data.occurrences.filter((o) => o.seriesId === s.id)
    : [];
  return (
    <Shell
      title={s ? t("cal.editSeries") : t("cal.newSeries")}
      testId="cal-series"
    >
      <form
        className="cv-cal-form"
        onSubmit={(e) => {
          e.preventDefault();
          if (!ready) return;
          c.runner.run(
            () =>
              s
                ? c.schedule.updateSeries(s.id, scope, fromDate, fields())
                : c.schedule.createSeries(fields()),
            () => c.open(null),
          );
        }}
      >
        {s && (
          <p>
            <span className="cv-chip">
              {t(`cal.series.status.${s.status}`)}
            </span>{" "}
            {t("cal.series.materialized", {
              materialized: occurrences.filter(
                (o) => o.status === "materialized",
              ).length,
              planned: occurrences.filter((o) => o.status === "planned").length,
            })}
          </p>
        )}
        <Input
          label={t("cal.series.name")}
          value={name}
          onChange={setName}
          testId="cal-series-name"
        />
        <Pick
          label={t("cal.series.kind")}
          value={kind}
          onChange={setKind}
          options={KINDS.map((k) => [k, t(`cal.series.kind.${k}`)] as const)}
        />
        <ComboField
          label={t("cal.series.tz")}
          value={tz}
          onChange={setTz}
          suggestions={zoneSuggestions(c.zone)}
          testId="cal-series-tz"
        />
        <DateTimeField
          label={t("cal.series.start")}
          value={startLocal}
          onChange={setStart}
          testId="cal-series-start"
        />
        <Input
          label={t("cal.series.duration")}
          type="number"
          min={5}
          max={10080}
          value={duration}
          onChange={setDuration}
        />
        <Muted>{t("cal.series.wallHint", { tz: tz || c.zone })}</Muted>
        <Pick
          label={t("cal.series.freq")}
          value={freq}
          onChange={setFreq}
          testId="cal-series-freq"
          options={FREQS.map((f) => [f, t(`cal.freq.${f}`)] as const)}
        />
        <Input
          label={t("cal.series.interval")}
          type="number"
          min={1}
          max={52}
          value={interval}
          onChange={setInterval}
          disabled={freq === "once"}
        />
        {freq === "weekly" && (
          <fieldset className="cv-cal-days">
            <legend>{t("cal.series.days")}</legend>
            {WEEKDAYS.map((d) => (
              <label key={d}>
                <input
                  type="checkbox"
                  checked={days.includes(d)}
                  data-testid={`cal-series-day-${d}`}
                  onChange={() =>
                    setDays(
                      days.includes(d)
                        ? days.filter((x) => x !== d)
                        : [...days, d].sort((a, b) => a - b),
                    )
                  }
                />{" "}
                {dayName(weekdayKey(d), locale, { weekday: "short" })}
              </label>
            ))}
          </fieldset>
        )}
        <DateField
          label={t("cal.series.until")}
          value={until}
          onChange={setUntil}
        />
        <Input
          label={t("cal.series.count")}
          type="number"
          min={0}
          value={count}
          onChange={setCount}
        />
        <h3>{t("cal.series.staffing")}</h3>
        <Input
          label={t("cal.series.capacity")}
          type="number"
          min={0}
          value={capacity}
          onChange={setCapacity}
          testId="cal-series-capacity"
        />
        <Input
          label={t("cal.series.minParticipants")}
          type="number"
          min={0}
          value={minimum}
          onChange={setMinimum}
        />
        <Input
          label={t("cal.series.rsvpDeadline")}
          type="number"
          min={0}
          value={deadline}
          onChange={setDeadline}
        />
        <Input
          label={t("cal.series.reminders")}
          value={reminders}
          onChange={setReminders}
          testId="cal-series-reminders"
        />
        <Input
          label={t("cal.series.description")}
          value={description}
          onChange={setDescription}
        />
        {s && (
          <>
            <Pick
              label={t("cal.series.scope")}
              value={scope}
              onChange={(v) => setScope(v as "series" | "future")}
              options={[
                ["series", t("cal.scope.series")],
                ["future", t("cal.scope.future")],
              ]}
            />
            {scope === "future" && (
              <DateField
                label={t("cal.scope.fromDate")}
                value={fromDate}
                onChange={setFromDate}
              />
            )}
          </>
        )}
        <div className="cv-cal-actions">
          <Button
            type="submit"
            variant="primary"
            disabled={off || !ready}
            testId="cal-series-save"
          >
            {s ? t("common.save") : t("common.create")}
          </Button>
          {s && s.status === "active" && (
            <Button
              disabled={off}
              onClick={() =>
                c.runner.run(() => c.schedule.setSeriesStatus(s.id, "paused"))
              }
            >
              {t("cal.series.pause")}
            </Button>
          )}
          {s && s.status === "paused" && (
            <Button
              disabled={off}
              onClick={() =>
                c.runner.run(() => c.schedule.setSeriesStatus(s.id, "active"))
              }
            >
              {t("cal.series.resume")}
            </Button>
          )}
          {s && s.status !== "ended" && (
            <Button
              variant="danger"
              disabled={off}
              onClick={() =>
                c.runner.run(() => c.schedule.setSeriesStatus(s.id, "ended"))
              }
            >
              {t("cal.series.end")}
            </Button>
          )}
        </div>
      </form>
    </Shell>
  );
}

/** When an operation or occurrence happens, in the viewer's zone and, when different, the series' zone. */
function When({ at, seriesTz }: { at: string; seriesTz: string }) {
  const { locale } = useI18n();
  const c = useCal();
  const ms = parseTimestamp(at);
  return (
    <p data-testid="cal-when">
      {stamp(at, c.zone, locale)}
      {seriesTz && seriesTz !== c.zone && ms !== null && (
        <span className="cv-muted">
          {" "}
          · {timeIn(at, seriesTz)} {zoneLabel(ms, seriesTz, locale)}
        </span>
      )}
    </p>
  );
}

const overlaps = (bStart: string, bEnd: string, start: string, end: string) => {
  const bs = parseTimestamp(bStart);
  const be = parseTimestamp(bEnd);
  const s = parseTimestamp(start);
  const e = parseTimestamp(end) ?? s;
  return (
    bs !== null && be !== null && s !== null && e !== null && bs < e && be > s
  );
};

function OccurrenceDrawer({ occurrenceId }: { occurrenceId: string }) {
  const { t } = useI18n();
  const c = useCal();
  const o = c.schedule.data.occurrences.find((x) => x.id === occurrenceId);
  const s = o ? c.schedule.seriesOf(o.seriesId) : undefined;
  const startMs = o ? parseTimestamp(o.scheduledAt) : null;
  const [when, setWhen] = useState(
    startMs !== null ? localInput(startMs, c.zone) : "",
  );
  if (!o)
    return (
      <Shell title={t("cal.occurrence")} testId="cal-occurrence">
        <Muted>{t("common.error.notFound")}</Muted>
      </Shell>
    );
  const off = c.runner.busy || !c.online;
  const close = () => c.open(null);
  const blackouts = c.schedule.data.blackouts.filter((b) =>
    overlaps(b.startsAt, b.endsAt, o.scheduledAt, o.endsAt),
  );
  return (
    <Shell title={s?.name ?? o.seriesId} testId="cal-occurrence">
      <When at={o.scheduledAt} seriesTz={s?.tz ?? ""} />
      <p>
        <span className="cv-chip">
          {t(`cal.occurrence.status.${o.status}`)}
        </span>
      </p>
      {s && <Muted>{t("cal.materializes", { days: s.horizonDays })}</Muted>}
      {blackouts.map((b) => (
        <p key={b.id} className="cv-text-warning" data-testid="cal-conflict">
          {t("cal.conflict.blackout", { name: b.name })}
        </p>
      ))}
      {c.manager && (
        <div className="cv-cal-form">
          <h3>{t("cal.editThis")}</h3>
          <DateTimeField
            label={t("cal.reschedule")}
            value={when}
            onChange={setWhen}
            testId="cal-reschedule-at"
          />
          <div className="cv-cal-actions">
            <Button
              variant="primary"
              disabled={off || !wallToIso(when, c.zone)}
              onClick={() =>
                c.runner.run(
                  () =>
                    c.schedule.updateOccurrence(o.id, {
                      scheduledAt: wallToIso(when, c.zone),
                    }),
                  close,
                )
              }
            >
              {t("cal.reschedule")}
            </Button>
            <Button
              variant="danger"
              disabled={off}
              onClick={() =>
                c.runner.run(
                  () =>
                    c.schedule.updateOccurrence(o.id, { status: "cancelled" }),
                  close,
                )
              }
            >
              {t("cal.cancelOccurrence")}
            </Button>
            {o.status !== "planned" && (
              <Button
                disabled={off}
                onClick={() =>
                  c.runner.run(
                    () =>
                      c.schedule.updateOccurrence(o.id, { status: "planned" }),
                    close,
                  )
                }
              >
                {t("cal.clearOverride")}
              </Button>
            )}
            {s && (
              <Button
                onClick={() => c.open({ kind: "series", seriesId: s.id })}
              >
                {t("cal.editSeries")}
              </Button>
            )}
          </div>
        </div>
      )}
    </Shell>
  );
}

const FILL_TONE: Record<string, string> = {
  ok: "cv-text-success",
  risk: "cv-text-warning",
  low: "cv-error",
};

function StaffingDrawer({ operationId }: { operationId: string }) {
  const { t } = useI18n();
  const c = useCal();
  const op = c.ops.data.operations.find((o) => o.id === operationId);
  const occurrence = c.schedule.occurrenceOfOperation(operationId);
  const series = occurrence
    ? c.schedule.seriesOf(occurrence.seriesId)
    : undefined;
  const [projection, setProjection] = useState<StaffingProjection | null>(null);
  const opsSeq = c.ops.data.seq;
  const scheduleSeq = c.schedule.data.seq;
  useEffectOn([operationId, opsSeq, scheduleSeq, c.online], () => {
    let live = true;
    setProjection(null);
    if (!op || !c.online) return;
    c.schedule
      .staffing(operationId)
      .then((p) => live && setProjection(p))
      .catch(() => live && setProjection(null));
    return () => {
      live = false;
    };
  });
  if (!op)
    return (
      <Shell title={t("cal.staffing")} testId="cal-staffing">
        <Muted>{t("common.error.notFound")}</Muted>
      </Shell>
    );
  const self = c.roles.selfId;
  const participates = c.ops.data.participations.find(
    (p) => p.operationId === op.id && p.accountId === self,
  );
  const waiting = c.schedule
    .waitlistFor(op.id)
    .find((w) => w.accountId === self);
  const off = c.runner.busy || !c.online;
  const p = projection;
  const full =
    series !== undefined &&
    series.capacity > 0 &&
    p !== null &&
    p.confirmed >= series.capacity;
  return (
    <Shell title={t("cal.staffing")} testId="cal-staffing">
      <p>
        <span className="cv-chip">{labelOf(t, "ops.status.", op.status)}</span>{" "}
        <button
          type="button"
          className="cv-link"
          onClick={() => c.openRoster(op.id)}
          data-testid="cal-staffing-name"
        >
          {op.name}
        </button>
      </p>
      <When at={op.scheduledAt} seriesTz={series?.tz ?? ""} />
      {series && (
        <p className="cv-muted">
          {t("cal.staffing.fromSeries", { name: series.name })}{" "}
          {c.manager && (
            <Button
              onClick={() => c.open({ kind: "series", seriesId: series.id })}
            >
              {t("cal.editSeries")}
            </Button>
          )}
        </p>
      )}
      <h3>{t("cal.staffing.projection")}</h3>
      {p === null ? (
        <Muted>{t("common.loading")}</Muted>
      ) : (
        <div data-testid="cal-projection">
          <p className={FILL_TONE[p.fillRisk] ?? ""} data-testid="cal-fill">
            {t(`cal.fill.${p.fillRisk}`)}
          </p>
          <ul className="cv-cal-list">
            <li data-testid="cal-confirmed">
              {t("cal.staffing.confirmed")}: {p.confirmed}
              {p.capacity > 0 && ` / ${p.capacity}`}
            </li>
            <li>
              {t("cal.staffing.tentative")}: {p.tentative}
            </li>
            <li>
              {t("cal.staffing.unanswered")}: {p.unanswered}
            </li>
            <li>
              {t("cal.staffing.declined")}: {p.declined}
            </li>
            <li>
              {t("cal.staffing.waitlisted")}: {p.waitlisted}
            </li>
            {p.minParticipants > 0 && (
              <li>
                {t("cal.staffing.threshold")}: {p.minParticipants}
              </li>
            )}
            <li>
              {t("cal.staffing.available")}: {p.availableMembers}
            </li>
            <li>
              {t("cal.staffing.absent")}: {p.absentMembers}
            </li>
          </ul>
          <Muted>{t("cal.staffing.source")}</Muted>
          {p.conflicts.length > 0 && <h3>{t("cal.conflicts")}</h3>}
          {p.conflicts.map((x, i) => (
            <p key={i} className="cv-text-warning" data-testid="cal-conflict">
              {x.kind === "personal" &&
              ["confirmed", "tentative", "reserved"].includes(x.commitment)
                ? t(`cal.conflict.personal.${x.commitment}`, {
                    other: x.otherName,
                    who: c.nameOf(x.accountId),
                    asset: x.assetLabel,
                  })
                : t(`cal.conflict.${x.kind}`, {
                    other: x.otherName,
                    who: c.nameOf(x.accountId),
                    asset: x.assetLabel,
                    name: x.otherName,
                  })}
            </p>
          ))}
        </div>
      )}
      <div className="cv-cal-actions">
        {participates ? (
          <Button onClick={() => c.openRoster(op.id)} testId="cal-my-rsvp">
            {t("cal.staffing.myRsvp", {
              rsvp: t(`ops.me.rsvp.${participates.rsvp || "none"}`),
            })}
          </Button>
        ) : waiting ? (
          <Button
            disabled={off}
            onClick={() => c.runner.run(() => c.schedule.leaveWaitlist(op.id))}
            testId="cal-waitlist-leave"
          >
            {t("cal.waitlist.leave", { position: waiting.position })}
          </Button>
        ) : full ? (
          <Button
            variant="primary"
            disabled={off}
            onClick={() => c.runner.run(() => c.schedule.joinWaitlist(op.id))}
            testId="cal-waitlist-join"
          >
            {t("cal.waitlist.join")}
          </Button>
        ) : (
          <Button
            variant="primary"
            disabled={off}
            onClick={() =>
              // Joining answers yes, as the roster's own join does; the roster
              // then shows the member's place in the operation.
              c.runner.run(
                () =>
                  c.ops.write("ops.participation.set", {
                    operationId: op.id,
                    rsvp: "yes",
                  }),
                () => c.openRoster(op.id),
              )
            }
            testId="cal-join"
          >
            {t("dock.join")}
          </Button>
        )}
      </div>
    </Shell>
  );
}

function BlackoutsDrawer() {
  const { t, locale } = useI18n();
  const c = useCal();
  const [name, setName] = useState("");
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");
  const [reason, setReason] = useState("");
  const off = c.runner.busy || !c.online;
  const startsAt = wallToIso(from, c.zone);
  const endsAt = wallToIso(to, c.zone);
  const ready = name.trim() !== "" && startsAt !== "" && endsAt !== "";
  const list = c.schedule.data.blackouts;
  return (
    <Shell title={t("cal.blackouts")} testId="cal-blackouts-drawer">
      <Muted>{t("cal.blackouts.hint")}</Muted>
      {list.length === 0 && <Muted>{t("cal.blackouts.none")}</Muted>}
      <ul className="cv-cal-list">
        {list.map((b) => (
          <li key={b.id} data-testid="cal-blackout">
            <strong>{b.name}</strong> · {stamp(b.startsAt, c.zone, locale)} →{" "}
            {stamp(b.endsAt, c.zone, locale)}
            {c.manager && (
              <IconButton
                label={t("common.delete")}
                disabled={off}
                onClick={() =>
                  c.runner.run(() => c.schedule.removeBlackout(b.id))
                }
              >
                ×
              </IconButton>
            )}
          </li>
        ))}
      </ul>
      {c.manager && (
        <form
          className="cv-cal-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (!ready) return;
            c.runner.run(
              () =>
                c.schedule.upsertBlackout({
                  name: name.trim(),
                  startsAt,
                  endsAt,
                  reason: reason.trim(),
                }),
              () => {
                setName("");
                setFrom("");
                setTo("");
                setReason("");
              },
            );
          }}
        >
          <Input
            label={t("cal.blackouts.name")}
            value={name}
            onChange={setName}
            testId="cal-blackout-name"
          />
          <DateTimeField
            label={t("cal.from")}
            value={from}
            onChange={setFrom}
            testId="cal-blackout-from"
          />
          <DateTimeField
            label={t("cal.to")}
            value={to}
            onChange={setTo}
            testId="cal-blackout-to"
          />
          <Input
            label={t("cal.blackouts.reason")}
            value={reason}
            onChange={setReason}
          />
          <Button
            type="submit"
            variant="primary"
            disabled={off || !ready}
            testId="cal-blackout-add"
          >
            {t("cal.blackouts.add")}
          </Button>
        </form>
      )}
    </Shell>
  );
}
