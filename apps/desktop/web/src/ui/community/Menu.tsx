import { type ReactNode, useRef } from "react";
import { useEffectOn } from "../kit/effectOn";

export interface MenuItem {
  id: string;
  label: string;
  disabled?: boolean;
  /** Why it is disabled, shown under the label. */
  reason?: string | null;
  tone?: "danger";
  /** A heading above this item. */
  group?: string;
  onSelect(): void;
}

/**
 * A small menu at a point: arrows move among the enabled items with
 * wrap-around, Home and End go to the ends, Escape or Tab close it, and so
 * does a press anywhere else.
 */
export function Menu({
  label,
  items,
  at,
  onClose,
  footer,
  testId,
}: {
  label: string;
  items: MenuItem[];
  at: { top: number; left: number };
  onClose(): void;
  footer?: ReactNode;
  testId?: string;
}) {
  const box = useRef<HTMLDivElement>(null);
  const buttons = () => [
    ...(box.current?.querySelectorAll<HTMLButtonElement>(
      "button[role=menuitem]:not(:disabled)",
    ) ?? []),
  ];

  useEffectOn([], () => {
    buttons()[0]?.focus();
    const onDown = (e: PointerEvent) => {
      if (!box.current?.contains(e.target as Node)) onClose();
    };
    document.addEventListener("pointerdown", onDown, true);
    return () => document.removeEventListener("pointerdown", onDown, true);
  });

  const onKey = (e: React.KeyboardEvent) => {
    const list = buttons();
    const i = list.indexOf(document.activeElement as HTMLButtonElement);
    let next: number | null = null;
    if (e.key === "ArrowDown") next = (i + 1) % list.length;
    else if (e.key === "ArrowUp") next = (i - 1 + list.length) % list.length;
    else if (e.key === "Home") next = 0;
    else if (e.key === "End") next = list.length - 1;
    else if (e.key === "Escape" || e.key === "Tab") {
      e.preventDefault();
      e.stopPropagation();
      onClose();
      return;
    }
    if (next !== null && list.length > 0) {
      e.preventDefault();
      list[next]!.focus();
    }
  };

  return (
    <div
      ref={box}
      role="menu"
      aria-label={label}
      className="cv-menu gu-glass"
      style={{ top: at.top, left: at.left }}
      onKeyDown={onKey}
      data-testid={testId}
    >
      {items.map((item) => (
        <div key={item.id}>
          {item.group && (
            <p className="cv-menu-group" role="presentation">
              {item.group}
            </p>
          )}
          <button
            type="button"
            role="menuitem"
            className={item.tone === "danger" ? "cv-menu-danger" : undefined}
            disabled={item.disabled}
            onClick={item.onSelect}
            data-testid={`menu-${item.id}`}
          >
            {item.label}
            {item.disabled && item.reason && (
              <span className="cv-menu-reason">{item.reason}</span>
            )}
          </button>
        </div>
      ))}
      {footer}
    </div>
  );
}
