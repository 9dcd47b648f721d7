import {
  type KeyboardEvent,
  type ReactNode,
  useEffect,
  useId,
  useRef,
  useState,
} from "react";
import { createPortal } from "react-dom";
import { placeSelectMenu } from "../../base/kit/placement";
import { useI18n } from "../context";
import { Field } from "./basics";
import { useFollowWindow } from "./follow";
import { Icon } from "./icons";

/** The suggestions that hold the typed text, in their order ("" holds all). */
export function matchSuggestions(suggestions: string[], text: string) {
  const q = text
    .trim()
    .toLowerCase()
    .replace(/[\s_]+/g, "_");
  if (!q) return suggestions;
  return suggestions.filter((s) =>
    s
      .toLowerCase()
      .replace(/[\s_]+/g, "_")
      .includes(q),
  );
}

export interface ComboboxProps {
  value: string;
  onChange(value: string): void;
  /** What the list offers; any other text may be typed as well. */
  suggestions: string[];
  id?: string;
  "aria-label"?: string;
  "aria-describedby"?: string;
  placeholder?: string;
  maxLength?: number;
  disabled?: boolean;
  "data-testid"?: string;
}

/**
 * A text box with suggestions, in the theme's look where a native datalist
 * would open the engine's own light list: typing filters the list, the arrow
 * keys move in it, Enter takes the active suggestion, Escape closes it. The
 * text goes back as typed, as a plain field's.
 */
export function Combobox({
  value,
  onChange,
  suggestions,
  id,
  "aria-label": ariaLabel,
  "aria-describedby": describedBy,
  placeholder,
  maxLength,
  disabled,
  "data-testid": testId,
}: ComboboxProps) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  // Whether the list follows the text: not when opened to browse all of it.
  const [filtering, setFiltering] = useState(false);
  const [active, setActive] = useState(-1);
  const [place, setPlace] = useState<ReturnType<typeof placeSelectMenu> | null>(
    null,
  );
  const root = useRef<HTMLSpanElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const listId = useId();
  const shown = filtering ? matchSuggestions(suggestions, value) : suggestions;

  const openAll = () => {
    setFiltering(false);
    setActive(suggestions.indexOf(value));
    setPlace(null);
    setOpen(true);
  };
  const take = (s: string | undefined) => {
    if (s === undefined) return;
    setOpen(false);
    if (s !== value) onChange(s);
    input.current?.focus();
  };

  useFollowWindow(
    open,
    menu,
    () => {
      const r = root.current?.getBoundingClientRect();
      if (!r) return;
      const natural =
        (menu.current?.scrollHeight ?? 0) + 2 ||
        Math.max(1, shown.length) * 32 + 8;
      setPlace(
        placeSelectMenu(r, Math.min(280, natural), {
          width: window.innerWidth,
          height: window.innerHeight,
        }),
      );
    },
    [shown.length],
  );

  useEffect(() => {
    if (!open || active < 0) return;
    document
      .getElementById(`${listId}-${active}`)
      ?.scrollIntoView?.({ block: "nearest" });
  }, [open, active, listId, place]);

  useEffect(() => {
    if (!open) return;
    const outside = (e: MouseEvent) => {
      const target = e.target as Node;
      if (!root.current?.contains(target) && !menu.current?.contains(target))
        setOpen(false);
    };
    document.addEventListener("mousedown", outside);
    return () => document.removeEventListener("mousedown", outside);
  }, [open]);

  const onKey = (e: KeyboardEvent) => {
    const n = shown.length;
    switch (e.key) {
      case "ArrowDown":
      case "ArrowUp": {
        e.preventDefault();
        if (!open) {
          openAll();
          return;
        }
        if (n === 0) return;
        const step = e.key === "ArrowDown" ? 1 : -1;
        setActive(
          active < 0 ? (step > 0 ? 0 : n - 1) : (active + step + n) % n,
        );
        return;
      }
      case "Enter":
        // With nothing active Enter is the form's, as in a plain field.
        if (open && active >= 0 && shown[active] !== undefined) {
          e.preventDefault();
          take(shown[active]);
        }
        return;
      case "Escape":
        if (open) {
          e.preventDefault();
          e.stopPropagation();
          setOpen(false);
        }
        return;
      case "Tab":
        setOpen(false);
        return;
    }
  };

  const activeId =
    open && active >= 0 && shown[active] !== undefined
      ? `${listId}-${active}`
      : undefined;
  return (
    <span ref={root} className="cv-combo">
      <input
        ref={input}
        id={id}
        role="combobox"
        className="gu-input cv-combo-input"
        autoComplete="off"
        aria-autocomplete="list"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-activedescendant={activeId}
        aria-label={ariaLabel}
        aria-describedby={describedBy}
        placeholder={placeholder}
        maxLength={maxLength}
        disabled={disabled}
        value={value}
        data-testid={testId}
        onChange={(e) => {
          const text = e.target.value;
          onChange(text);
          setFiltering(true);
          setActive(-1);
          if (!open) setPlace(null);
          setOpen(matchSuggestions(suggestions, text).length > 0);
        }}
        onKeyDown={onKey}
        onBlur={(e) => {
          if (!menu.current?.contains(e.relatedTarget as Node)) setOpen(false);
        }}
      />
      <button
        type="button"
        tabIndex={-1}
        className="cv-combo-button"
        aria-label={t("kit.combo.show")}
        title={t("kit.combo.show")}
        disabled={disabled}
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => {
          input.current?.focus();
          if (open) setOpen(false);
          else openAll();
        }}
      >
        <Icon name="expand" size={14} />
      </button>
      {open &&
        createPortal(
          <div
            ref={menu}
            className="cv-select-menu cv-combo-menu"
            data-side={place?.side}
            style={
              place
                ? {
                    top: place.top,
                    left: place.left,
                    width: place.width,
                    maxHeight: place.maxHeight,
                  }
                : { top: 0, left: 0, visibility: "hidden" }
            }
            // The text box keeps the focus while the list is used.
            onMouseDown={(e) => e.preventDefault()}
          >
            <ul
              id={listId}
              role="listbox"
              aria-label={ariaLabel ?? t("kit.combo.suggestions")}
            >
              {shown.map((s, i) => (
                <li
                  key={s}
                  id={`${listId}-${i}`}
                  role="option"
                  aria-selected={s === value}
                  data-value={s}
                  className={
                    i === active ? "cv-option cv-option-active" : "cv-option"
                  }
                  onMouseMove={() => i !== active && setActive(i)}
                  onClick={() => take(s)}
                >
                  <span className="cv-option-label">{s}</span>
                  {s === value ? <Icon name="check" size={14} /> : null}
                </li>
              ))}
            </ul>
          </div>,
          document.body,
        )}
    </span>
  );
}

/** A labelled text box with suggestions. */
export function ComboField({
  label,
  hint,
  testId,
  ...rest
}: Omit<ComboboxProps, "id" | "data-testid" | "aria-describedby"> & {
  label: ReactNode;
  hint?: ReactNode;
  testId?: string;
}) {
  return (
    <Field label={label} hint={hint}>
      {({ controlId, describedBy }) => (
        <Combobox
          id={controlId}
          aria-describedby={describedBy}
          data-testid={testId}
          {...rest}
        />
      )}
    </Field>
  );
}
