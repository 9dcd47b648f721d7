import {
  type ComponentType,
  type KeyboardEvent,
  type ReactNode,
  useEffect,
  useId,
  useRef,
  useState,
} from "react";
import { createPortal } from "react-dom";
import {
  addDays,
  addMonths,
  endOfWeek,
  inBounds,
  longDate,
  monthGrid,
  monthTitle,
  parseDate,
  parseTime,
  splitDateTime,
  startOfWeek,
  today,
  weekStartOf,
  weekdayName,
} from "../../base/kit/dates";
import { placePopover } from "../../base/kit/placement";
import { useI18n } from "../context";
import { Field } from "./basics";
import { useFollowWindow } from "./follow";
import { Icon } from "./icons";

interface Common {
  value: string;
  onChange(value: string): void;
  /** The text box's id, for a `<label htmlFor>`. */
  id?: string;
  "aria-label"?: string;
  "aria-describedby"?: string;
  disabled?: boolean;
  required?: boolean;
  "data-testid"?: string;
}

/**
 * A typed text that stands for a value: the text follows the value when the
 * value changes from outside, and stays as typed while it is being typed
 * (and names no value yet, which the form sees as "", as a native field).
 */
function useDraft(value: string, parse: (text: string) => string | null) {
  const [draft, setDraft] = useState(value);
  useEffect(() => {
    setDraft((d) => ((parse(d) ?? "") === value ? d : value));
  }, [value, parse, setDraft]);
  return [draft, setDraft] as const;
}

/**
 * A date ("yyyy-mm-dd") in the theme's look: a text box that takes a typed
 * date, and a button that opens a month page drawn by the page, never the
 * engine's own light calendar. In the month: arrows move by a day or a week,
 * Page Up/Down by a month, Home/End to the week's start and end, Enter or
 * Space picks, Escape closes. Weeks start and days are named as the user's
 * language has them; the page stays in the window and opens upward near the
 * bottom.
 */
export function DateInput({
  value,
  onChange,
  id,
  "aria-label": ariaLabel,
  "aria-describedby": describedBy,
  disabled,
  required,
  min,
  max,
  "data-testid": testId,
}: Common & { min?: string; max?: string }) {
  const { t, locale } = useI18n();
  const [draft, setDraft] = useDraft(value, parseDate);
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState("");
  const [place, setPlace] = useState<{ top: number; left: number } | null>(
    null,
  );
  const root = useRef<HTMLSpanElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const pop = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const weekStart = weekStartOf(locale);
  const typed = parseDate(draft);
  const invalid = draft.trim() !== "" && (!typed || !inBounds(typed, min, max));

  const type = (text: string) => {
    setDraft(text);
    const day = parseDate(text);
    const next = day && inBounds(day, min, max) ? day : "";
    if (next !== value) onChange(next);
  };
  const openPage = () => {
    let start = typed ?? (value || today());
    if (min && start < min) start = min;
    if (max && start > max) start = max;
    setActive(start);
    setPlace(null);
    setOpen(true);
  };
  const close = () => {
    setOpen(false);
    input.current?.focus();
  };
  const pick = (day: string) => {
    if (!inBounds(day, min, max)) return;
    setDraft(day);
    if (day !== value) onChange(day);
    close();
  };

  useFollowWindow(
    open,
    pop,
    () => {
      const r = root.current?.getBoundingClientRect();
      if (!r) return;
      // A page without layout (tests) has no size: a month page's stands in.
      const size = {
        width: pop.current?.offsetWidth || 288,
        height: pop.current?.offsetHeight || 320,
      };
      setPlace(
        placePopover(
          r,
          size,
          { width: window.innerWidth, height: window.innerHeight },
          4,
          8,
          "below",
        ),
      );
    },
    [],
  );

  // The active day holds the focus while the month is open.
  useEffect(() => {
    if (!open || !place) return;
    pop.current
      ?.querySelector<HTMLButtonElement>(`[data-day="${active}"]`)
      ?.focus();
  }, [open, place, active]);

  useEffect(() => {
    if (!open) return;
    const outside = (e: MouseEvent) => {
      const target = e.target as Node;
      if (!root.current?.contains(target) && !pop.current?.contains(target))
        setOpen(false);
    };
    // Focus that moves on past the field and its month (Tab out of the
    // month, which sits at the page's end) closes it as well.
    const moved = (e: FocusEvent) => {
      const target = e.target as Node;
      if (!root.current?.contains(target) && !pop.current?.contains(target))
        setOpen(false);
    };
    document.addEventListener("mousedown", outside);
    document.addEventListener("focusin", moved);
    return () => {
      document.removeEventListener("mousedown", outside);
      document.removeEventListener("focusin", moved);
    };
  }, [open]);

  const onGridKey = (e: KeyboardEvent) => {
    const to = (day: string) => {
      e.preventDefault();
      setActive(day);
    };
    switch (e.key) {
      case "ArrowLeft":
        return to(addDays(active, -1));
      case "ArrowRight":
        return to(addDays(active, 1));
      case "ArrowUp":
        return to(addDays(active, -7));
      case "ArrowDown":
        return to(addDays(active, 7));
      case "PageUp":
        return to(addMonths(active, e.shiftKey ? -12 : -1));
      case "PageDown":
        return to(addMonths(active, e.shiftKey ? 12 : 1));
      case "Home":
        return to(startOfWeek(active, weekStart));
      case "End":
        return to(endOfWeek(active, weekStart));
      case "Enter":
      case " ":
        e.preventDefault();
        pick(active);
        return;
    }
  };

  const onPopKey = (e: KeyboardEvent) => {
    if (e.key === "Escape") {
      // Closing the month is all Escape does here; a drawer around it stays.
      e.preventDefault();
      e.stopPropagation();
      close();
    }
  };

  const month = active.slice(0, 7);
  const days = [0, 1, 2, 3, 4, 5, 6].map((k) => (weekStart + k) % 7);
  return (
    <span ref={root} className="cv-datefield">
      <input
        ref={input}
        id={id}
        className="gu-input cv-datefield-input"
        inputMode="numeric"
        autoComplete="off"
        placeholder={t("kit.date.placeholder")}
        aria-label={ariaLabel}
        aria-describedby={describedBy}
        aria-invalid={invalid || undefined}
        title={invalid ? t("kit.date.invalid") : undefined}
        disabled={disabled}
        required={required}
        value={draft}
        data-testid={testId}
        data-value={value}
        onChange={(e) => type(e.target.value)}
        onBlur={() => {
          if (typed && typed !== draft) setDraft(typed);
        }}
        onKeyDown={(e) => {
          if (e.key === "ArrowDown" && e.altKey) {
            e.preventDefault();
            openPage();
          }
        }}
      />
      <button
        type="button"
        className="cv-datefield-button"
        aria-label={t("kit.date.choose")}
        title={t("kit.date.choose")}
        aria-haspopup="dialog"
        aria-expanded={open}
        disabled={disabled}
        onClick={() => (open ? setOpen(false) : openPage())}
      >
        <Icon name="calendar" size={15} />
      </button>
      {open &&
        createPortal(
          <div
            ref={pop}
            role="dialog"
            aria-modal="false"
            aria-labelledby={titleId}
            className="cv-datepop"
            data-testid={testId ? `${testId}-month` : undefined}
            style={
              place
                ? { top: place.top, left: place.left }
                : { top: 0, left: 0, visibility: "hidden" }
            }
            onKeyDown={onPopKey}
          >
            <div className="cv-datepop-head">
              <button
                type="button"
                className="cv-datepop-nav"
                aria-label={t("kit.date.previousMonth")}
                title={t("kit.date.previousMonth")}
                onClick={() => setActive(addMonths(active, -1))}
              >
                <Icon name="previous" size={16} />
              </button>
              <span
                id={titleId}
                className="cv-datepop-title"
                aria-live="polite"
              >
                {monthTitle(active, locale)}
              </span>
              <button
                type="button"
                className="cv-datepop-nav"
                aria-label={t("kit.date.nextMonth")}
                title={t("kit.date.nextMonth")}
                onClick={() => setActive(addMonths(active, 1))}
              >
                <Icon name="collapsed" size={16} />
              </button>
            </div>
            <table
              role="grid"
              className="cv-datepop-grid"
              aria-labelledby={titleId}
              onKeyDown={onGridKey}
            >
              <thead>
                <tr>
                  {days.map((d) => (
                    <th
                      key={d}
                      scope="col"
                      abbr={weekdayName(d, locale, "long")}
                    >
                      {weekdayName(d, locale, "short")}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {monthGrid(active, weekStart).map((week) => (
                  <tr key={week[0]}>
                    {week.map((day) => {
                      const off = !inBounds(day, min, max);
                      const classes = ["cv-datepop-day"];
                      if (day.slice(0, 7) !== month) classes.push("cv-outside");
                      if (day === today()) classes.push("cv-today");
                      return (
                        <td
                          key={day}
                          role="gridcell"
                          aria-selected={day === value}
                        >
                          <button
                            type="button"
                            tabIndex={day === active ? 0 : -1}
                            className={classes.join(" ")}
                            aria-label={longDate(day, locale)}
                            aria-current={day === today() ? "date" : undefined}
                            aria-disabled={off || undefined}
                            data-day={day}
                            onClick={() => pick(day)}
                          >
                            {Number(day.slice(8))}
                          </button>
                        </td>
                      );
                    })}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>,
          document.body,
        )}
    </span>
  );
}

/** A time ("HH:MM") typed as the clock reads; "930" and "9.30" are taken too. */
export function TimeInput({
  value,
  onChange,
  id,
  "aria-label": ariaLabel,
  "aria-describedby": describedBy,
  disabled,
  required,
  "data-testid": testId,
}: Common) {
  const { t } = useI18n();
  const [draft, setDraft] = useDraft(value, parseTime);
  const typed = parseTime(draft);
  const invalid = draft.trim() !== "" && !typed;
  return (
    <input
      id={id}
      className="gu-input cv-timefield"
      inputMode="numeric"
      autoComplete="off"
      maxLength={5}
      placeholder={t("kit.time.placeholder")}
      aria-label={ariaLabel}
      aria-describedby={describedBy}
      aria-invalid={invalid || undefined}
      title={invalid ? t("kit.time.invalid") : undefined}
      disabled={disabled}
      required={required}
      value={draft}
      data-testid={testId}
      data-value={value}
      onChange={(e) => {
        setDraft(e.target.value);
        const next = parseTime(e.target.value) ?? "";
        if (next !== value) onChange(next);
      }}
      onBlur={() => {
        if (typed && typed !== draft) setDraft(typed);
      }}
    />
  );
}

/**
 * A day and a time of day ("yyyy-mm-ddTHH:MM"), a date and a time box side
 * by side. Until both name something the value is "", as a native field's.
 */
export function DateTimeInput({
  value,
  onChange,
  id,
  "aria-label": ariaLabel,
  "aria-describedby": describedBy,
  disabled,
  required,
  "data-testid": testId,
}: Common) {
  const { t } = useI18n();
  const [parts, setParts] = useState(() => splitDateTime(value));
  const combined = (p: { date: string; time: string }) =>
    p.date && p.time ? `${p.date}T${p.time}` : "";
  useEffect(() => {
    setParts((p) => (combined(p) === value ? p : splitDateTime(value)));
  }, [value]);
  const set = (next: { date: string; time: string }) => {
    setParts(next);
    const v = combined(next);
    if (v !== value) onChange(v);
  };
  return (
    <span
      role="group"
      aria-label={ariaLabel}
      className="cv-datetimefield"
      data-testid={testId}
      data-value={value}
    >
      <DateInput
        id={id}
        value={parts.date}
        onChange={(date) => set({ ...parts, date })}
        aria-label={id ? undefined : t("kit.date.label")}
        aria-describedby={describedBy}
        disabled={disabled}
        required={required}
        data-testid={testId ? `${testId}-date` : undefined}
      />
      <TimeInput
        value={parts.time}
        onChange={(time) => set({ ...parts, time })}
        aria-label={t("kit.time.label")}
        disabled={disabled}
        required={required}
        data-testid={testId ? `${testId}-time` : undefined}
      />
    </span>
  );
}

interface Labelled {
  label: ReactNode;
  value: string;
  onChange(value: string): void;
  hint?: ReactNode;
  disabled?: boolean;
  required?: boolean;
  testId?: string;
}

/** What a field's input takes from its label. */
interface LabelledBy {
  id?: string;
  "aria-describedby"?: string;
  "data-testid"?: string;
}

/** The input under its label and hint, named by them. */
function labelled<P extends object>(Input: ComponentType<P & LabelledBy>) {
  return function LabelledField({
    label,
    hint,
    testId,
    ...rest
  }: Pick<Labelled, "label" | "hint" | "testId"> & P) {
    return (
      <Field label={label} hint={hint}>
        {({ controlId, describedBy }) => (
          <Input
            {...(rest as unknown as P)}
            id={controlId}
            aria-describedby={describedBy}
            data-testid={testId}
          />
        )}
      </Field>
    );
  };
}

type FieldValue = Omit<Labelled, "label" | "hint" | "testId">;

/** A labelled date field. */
export const DateField = labelled<FieldValue & { min?: string; max?: string }>(
  DateInput,
);
/** A labelled time field. */
export const TimeField = labelled<FieldValue>(TimeInput);
/** A labelled date-and-time field. */
export const DateTimeField = labelled<FieldValue>(DateTimeInput);
