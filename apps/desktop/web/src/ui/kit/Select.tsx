import {
  type KeyboardEvent,
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
} from "react";
import { placeSelectMenu } from "../../base/kit/placement";
import {
  type SelectOption,
  filterOptions,
  firstAvailable,
  lastAvailable,
  openingIndex,
  stepIndex,
} from "../../base/kit/select";

export interface SelectProps {
  value: string;
  options: SelectOption[];
  onChange(value: string): void;
  label?: string;
  labelledBy?: string;
  disabled?: boolean;
  searchable?: boolean;
  searchPlaceholder?: string;
  maxMenuHeight?: number;
  className?: string;
  "data-testid"?: string;
}

/** An accessible single choice: a button that opens a listbox, with optional filtering. */
export function Select({
  value,
  options,
  onChange,
  label,
  labelledBy,
  disabled,
  searchable,
  searchPlaceholder = "Type to filter…",
  maxMenuHeight = 288,
  className,
  "data-testid": testId,
}: SelectProps) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(-1);
  const [place, setPlace] = useState<ReturnType<typeof placeSelectMenu> | null>(
    null,
  );
  const trigger = useRef<HTMLButtonElement>(null);
  const filter = useRef<HTMLInputElement>(null);
  const root = useRef<HTMLDivElement>(null);
  const listId = useId();
  const labelId = useId();
  const valueId = useId();
  const shown = searchable ? filterOptions(options, query) : options;
  const chosen = options.find((o) => o.value === value);

  const openAt = (fromEnd: boolean) => {
    setQuery("");
    setActive(openingIndex(options, value, fromEnd));
    setOpen(true);
  };
  const close = (focusTrigger: boolean) => {
    setOpen(false);
    if (focusTrigger) trigger.current?.focus();
  };
  const choose = (option: SelectOption | undefined) => {
    if (!option || option.unavailable) return;
    if (option.value !== value) onChange(option.value);
    close(true);
  };

  useLayoutEffect(() => {
    if (!open) return;
    const measure = () => {
      const r = trigger.current?.getBoundingClientRect();
      if (!r) return;
      const rowHeight = 32;
      const height = Math.min(
        maxMenuHeight,
        Math.max(1, shown.length) * rowHeight + (searchable ? 40 : 8),
      );
      setPlace(
        placeSelectMenu(r, height, {
          width: window.innerWidth,
          height: window.innerHeight,
        }),
      );
    };
    measure();
    window.addEventListener("resize", measure);
    window.addEventListener("scroll", measure, true);
    return () => {
      window.removeEventListener("resize", measure);
      window.removeEventListener("scroll", measure, true);
    };
  }, [open, shown.length, maxMenuHeight, searchable]);

  useEffect(() => {
    if (open && searchable) filter.current?.focus();
  }, [open, searchable]);

  useEffect(() => {
    if (!open) return;
    const outside = (e: MouseEvent) => {
      if (root.current && !root.current.contains(e.target as Node))
        setOpen(false);
    };
    document.addEventListener("mousedown", outside);
    return () => document.removeEventListener("mousedown", outside);
  }, [open]);

  const onKey = (e: KeyboardEvent) => {
    if (!open) {
      if (["ArrowDown", "Enter", " ", "Spacebar"].includes(e.key)) {
        e.preventDefault();
        openAt(false);
      } else if (e.key === "ArrowUp") {
        e.preventDefault();
        openAt(true);
      }
      return;
    }
    switch (e.key) {
      case "Escape":
        // Closing the list is all Escape does here; a dialog or search bar
        // around it stays open.
        e.preventDefault();
        e.stopPropagation();
        close(true);
        return;
      case "Tab":
        setOpen(false);
        return;
      case "ArrowDown":
      case "ArrowUp":
        e.preventDefault();
        setActive((i) => stepIndex(shown, i, e.key === "ArrowDown" ? 1 : -1));
        return;
      case "Home":
      case "End":
        e.preventDefault();
        setActive(
          e.key === "Home" ? firstAvailable(shown) : lastAvailable(shown),
        );
        return;
      case "Enter":
        e.preventDefault();
        choose(shown[active]);
        return;
      case " ":
        if (searchable) return;
        e.preventDefault();
        choose(shown[active]);
    }
  };

  const activeId =
    active >= 0 && shown[active] ? `${listId}-${active}` : undefined;
  return (
    <div
      ref={root}
      className={`cv-select ${className ?? ""}`}
      onKeyDown={onKey}
    >
      <button
        ref={trigger}
        type="button"
        className="cv-select-trigger gu-input"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        // The name holds the shown choice too, so what is seen is also what is heard.
        aria-labelledby={`${labelledBy ?? labelId} ${valueId}`}
        aria-activedescendant={open && !searchable ? activeId : undefined}
        disabled={disabled}
        data-testid={testId}
        onClick={() => (open ? close(false) : openAt(false))}
      >
        {!labelledBy && (
          <span id={labelId} className="cv-visually-hidden">
            {label}
          </span>
        )}
        <span id={valueId}>{chosen?.label ?? (value || "—")}</span>
        <span aria-hidden="true">{open ? "▴" : "▾"}</span>
      </button>
      {open && (
        <div
          className="cv-select-menu gu-glass"
          style={
            place
              ? {
                  position: "fixed",
                  top: place.top,
                  left: place.left,
                  width: place.width,
                  maxHeight: place.maxHeight,
                }
              : undefined
          }
        >
          {searchable && (
            <input
              ref={filter}
              className="gu-input cv-select-filter"
              aria-label={`Filter ${label ?? ""}`.trim()}
              aria-controls={listId}
              aria-activedescendant={activeId}
              placeholder={searchPlaceholder}
              value={query}
              onChange={(e) => {
                setQuery(e.target.value);
                setActive(
                  firstAvailable(filterOptions(options, e.target.value)),
                );
              }}
            />
          )}
          <ul id={listId} role="listbox" aria-label={label} tabIndex={-1}>
            {shown.map((o, i) => (
              <li
                key={o.value}
                id={`${listId}-${i}`}
                role="option"
                aria-selected={o.value === value}
                aria-disabled={o.unavailable ? true : undefined}
                title={o.unavailable ?? undefined}
                className={
                  i === active ? "cv-option cv-option-active" : "cv-option"
                }
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => choose(o)}
              >
                <span>{o.label}</span>
                {o.unavailable ? (
                  <span aria-hidden="true"> —</span>
                ) : o.value === value ? (
                  <span aria-hidden="true"> ✓</span>
                ) : null}
              </li>
            ))}
            {shown.length === 0 && <li className="cv-muted">No matches.</li>}
          </ul>
        </div>
      )}
    </div>
  );
}
