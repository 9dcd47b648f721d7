import {
  Children,
  Fragment,
  type KeyboardEvent,
  type ReactNode,
  isValidElement,
  useEffect,
  useId,
  useRef,
  useState,
} from "react";
import { createPortal } from "react-dom";
import { placeSelectMenu } from "../../base/kit/placement";
import {
  type SelectOption,
  filterOptions,
  firstAvailable,
  lastAvailable,
  openingIndex,
  stepIndex,
  typeAheadIndex,
} from "../../base/kit/select";
import { useI18n } from "../context";
import { useFollowWindow } from "./follow";
import { Icon } from "./icons";

export interface SelectProps {
  value: string;
  /** The choices; or give them as `<option>` children, as a native select takes them. */
  options?: SelectOption[];
  children?: ReactNode;
  onChange(value: string): void;
  /** The name, when no `<label>` or `labelledBy` gives one. */
  label?: string;
  "aria-label"?: string;
  labelledBy?: string;
  "aria-describedby"?: string;
  /** The trigger's id, for a `<label htmlFor>`. */
  id?: string;
  title?: string;
  disabled?: boolean;
  searchable?: boolean;
  searchPlaceholder?: string;
  maxMenuHeight?: number;
  /** Classes of the trigger, the box that stands where a native select would. */
  className?: string;
  "data-testid"?: string;
}

/** A pause longer than this starts a new type-ahead search. */
const TYPE_AHEAD_MS = 700;
/** How far Page Up and Page Down move. */
const PAGE = 8;

function textOf(node: ReactNode): string {
  if (node === null || node === undefined || typeof node === "boolean")
    return "";
  if (typeof node === "string" || typeof node === "number") return String(node);
  if (Array.isArray(node)) return node.map(textOf).join("");
  if (isValidElement<{ children?: ReactNode }>(node))
    return textOf(node.props.children);
  return "";
}

/** The options a native select would show for these `<option>` children. */
function optionsOf(children: ReactNode): SelectOption[] {
  const out: SelectOption[] = [];
  Children.forEach(children, (child) => {
    if (!isValidElement(child)) return;
    const props = child.props as {
      value?: string | number;
      disabled?: boolean;
      children?: ReactNode;
    };
    if (child.type === Fragment) out.push(...optionsOf(props.children));
    else if (child.type === "option") {
      const label = textOf(props.children);
      out.push({
        value: props.value === undefined ? label : String(props.value),
        label,
        disabled: props.disabled || undefined,
      });
    }
  });
  return out;
}

/**
 * A single choice in the theme's look: a combobox that opens a listbox drawn
 * by the page, never the engine's own light list. Keys as a native list has
 * them (arrows, Home/End, Page Up/Down, type-ahead, Enter/Space, Escape),
 * with optional filtering; the list stays inside the window and opens upward
 * when there is no room below.
 */
export function Select({
  value,
  options: given,
  children,
  onChange,
  label,
  "aria-label": ariaLabel,
  labelledBy,
  "aria-describedby": describedBy,
  id,
  title,
  disabled,
  searchable,
  searchPlaceholder,
  maxMenuHeight = 320,
  className,
  "data-testid": testId,
}: SelectProps) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(-1);
  const [place, setPlace] = useState<ReturnType<typeof placeSelectMenu> | null>(
    null,
  );
  const trigger = useRef<HTMLButtonElement>(null);
  const filter = useRef<HTMLInputElement>(null);
  const root = useRef<HTMLSpanElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const typed = useRef({ text: "", at: 0 });
  const listId = useId();
  const options = given ?? optionsOf(children);
  const shown = searchable ? filterOptions(options, query) : options;
  const chosen = options.find((o) => o.value === value);
  const name = ariaLabel ?? label;

  const openAt = (index: number) => {
    setQuery("");
    setActive(index);
    setPlace(null);
    setOpen(true);
  };
  const close = (focusTrigger: boolean) => {
    setOpen(false);
    typed.current.text = "";
    if (focusTrigger) trigger.current?.focus();
  };
  const choose = (option: SelectOption | undefined) => {
    if (!option || option.unavailable || option.disabled) return;
    close(true);
    if (option.value !== value) onChange(option.value);
  };
  const typeAhead = (key: string, from: number): number => {
    const now = Date.now();
    const text =
      (now - typed.current.at < TYPE_AHEAD_MS ? typed.current.text : "") + key;
    typed.current = { text, at: now };
    return typeAheadIndex(shown, text, from);
  };

  useFollowWindow(
    open,
    menu,
    () => {
      const r = trigger.current?.getBoundingClientRect();
      if (!r) return;
      // The menu's natural height; a page without layout (tests) has none,
      // so the rows' height stands in for it.
      const natural =
        (menu.current?.scrollHeight ?? 0) + 2 ||
        Math.max(1, shown.length) * 32 + (searchable ? 48 : 8);
      setPlace(
        placeSelectMenu(r, Math.min(maxMenuHeight, natural), {
          width: window.innerWidth,
          height: window.innerHeight,
        }),
      );
    },
    [shown.length, maxMenuHeight, searchable],
  );

  useEffect(() => {
    if (open && searchable) filter.current?.focus();
  }, [open, searchable]);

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
    const printable =
      e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey;
    if (!open) {
      if (["ArrowDown", "Enter", " "].includes(e.key)) {
        e.preventDefault();
        openAt(openingIndex(options, value));
      } else if (e.key === "ArrowUp") {
        e.preventDefault();
        openAt(openingIndex(options, value, true));
      } else if (e.key === "Home" || e.key === "End") {
        e.preventDefault();
        openAt(
          e.key === "Home" ? firstAvailable(options) : lastAvailable(options),
        );
      } else if (printable && !searchable) {
        e.preventDefault();
        const from = options.findIndex((o) => o.value === value);
        const hit = typeAhead(e.key, from);
        openAt(hit >= 0 ? hit : openingIndex(options, value));
      }
      return;
    }
    const move = (to: number) => {
      e.preventDefault();
      if (to >= 0) setActive(to);
    };
    switch (e.key) {
      case "Escape":
        // Closing the list is all Escape does here; a dialog or search bar
        // around it stays open.
        e.preventDefault();
        e.stopPropagation();
        close(true);
        return;
      case "Tab":
        close(false);
        return;
      case "ArrowDown":
      case "ArrowUp":
        if (e.altKey) {
          e.preventDefault();
          choose(shown[active]);
          return;
        }
        move(stepIndex(shown, active, e.key === "ArrowDown" ? 1 : -1));
        return;
      case "Home":
      case "End":
        if (searchable) return;
        move(e.key === "Home" ? firstAvailable(shown) : lastAvailable(shown));
        return;
      case "PageDown":
      case "PageUp": {
        const step = e.key === "PageDown" ? 1 : -1;
        let to = active;
        for (let k = 0; k < PAGE; k++) {
          const next = to + step;
          if (next < 0 || next >= shown.length) break;
          to = next;
        }
        // Land on one that can be chosen, looking back the way we came.
        while (to >= 0 && to < shown.length) {
          const o = shown[to]!;
          if (!o.unavailable && !o.disabled) break;
          to -= step;
        }
        move(to === active ? -1 : to);
        return;
      }
      case "Enter":
        e.preventDefault();
        choose(shown[active]);
        return;
      case " ":
        if (searchable) return;
        e.preventDefault();
        // A space inside a typed search is part of the search.
        if (
          typed.current.text &&
          Date.now() - typed.current.at < TYPE_AHEAD_MS
        ) {
          move(typeAhead(" ", active));
          return;
        }
        choose(shown[active]);
        return;
      default:
        if (printable && !searchable) move(typeAhead(e.key, active));
    }
  };

  const activeId =
    active >= 0 && shown[active] ? `${listId}-${active}` : undefined;
  const shownText = chosen?.label ?? (value || options[0]?.label || "—");
  return (
    <span ref={root} className="cv-select" onKeyDown={onKey}>
      <button
        ref={trigger}
        id={id}
        type="button"
        role="combobox"
        className={`cv-select-trigger gu-input ${className ?? ""}`.trim()}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-label={name}
        aria-labelledby={name ? undefined : labelledBy}
        aria-describedby={describedBy}
        aria-activedescendant={open && !searchable ? activeId : undefined}
        title={title}
        disabled={disabled}
        data-testid={testId}
        data-value={value}
        onClick={() =>
          open ? close(false) : openAt(openingIndex(options, value))
        }
      >
        <span className="cv-select-value">{shownText}</span>
        <Icon name="expand" size={14} />
      </button>
      {open &&
        createPortal(
          <div
            ref={menu}
            className="cv-select-menu"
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
            // Events in the portal still reach the keys above through React.
            onMouseDown={(e) => {
              if (e.target !== filter.current) e.preventDefault();
            }}
          >
            {searchable && (
              <input
                ref={filter}
                className="gu-input cv-select-filter"
                aria-label={t("kit.select.filterLabel", {
                  name: name ?? "",
                }).trim()}
                aria-controls={listId}
                aria-activedescendant={activeId}
                placeholder={searchPlaceholder ?? t("kit.select.filter")}
                value={query}
                onChange={(e) => {
                  setQuery(e.target.value);
                  setActive(
                    firstAvailable(filterOptions(options, e.target.value)),
                  );
                }}
              />
            )}
            <ul
              id={listId}
              role="listbox"
              aria-label={name}
              aria-labelledby={name ? undefined : labelledBy}
              tabIndex={-1}
            >
              {shown.map((o, i) => {
                const off = Boolean(o.unavailable || o.disabled);
                return (
                  <li
                    key={`${i}:${o.value}`}
                    id={`${listId}-${i}`}
                    role="option"
                    aria-selected={o.value === value}
                    aria-disabled={off || undefined}
                    title={o.unavailable ?? undefined}
                    data-value={o.value}
                    className={
                      i === active ? "cv-option cv-option-active" : "cv-option"
                    }
                    onMouseMove={() => !off && i !== active && setActive(i)}
                    onClick={() => choose(o)}
                  >
                    <span className="cv-option-label">
                      {o.label || "\u00a0"}
                    </span>
                    {o.unavailable ? (
                      <span aria-hidden="true">—</span>
                    ) : o.value === value ? (
                      <Icon name="check" size={14} />
                    ) : null}
                  </li>
                );
              })}
              {shown.length === 0 && (
                <li className="cv-muted cv-option-none">
                  {t("kit.select.noMatches")}
                </li>
              )}
            </ul>
          </div>,
          document.body,
        )}
    </span>
  );
}
