import {
  type KeyboardEvent,
  type ReactNode,
  useEffect,
  useId,
  useRef,
} from "react";
import { Button } from "./basics";

export interface DialogAction {
  label: string;
  tone?: "primary" | "danger";
  onClick(): void;
  disabled?: boolean;
}

/** A modal question over a scrim; the focus stays inside until it closes and then goes back. */
export function AlertDialog({
  title,
  subtitle,
  children,
  actions,
  onCancel,
  cancelLabel = "Cancel",
  testId,
}: {
  title: string;
  subtitle?: string;
  children?: ReactNode;
  actions: DialogAction[];
  onCancel(): void;
  cancelLabel?: string | null;
  testId?: string;
}) {
  const box = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const subtitleId = useId();

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const buttons = box.current?.querySelectorAll<HTMLButtonElement>(
      "button:not(:disabled)",
    );
    const primary = box.current?.querySelector<HTMLButtonElement>(
      "button[data-primary]:not(:disabled)",
    );
    (
      primary ??
      box.current?.querySelector<HTMLButtonElement>("button[data-cancel]") ??
      buttons?.[0]
    )?.focus();
    return () => before?.focus?.();
  }, []);

  const onKey = (e: KeyboardEvent) => {
    if (e.key === "Escape") {
      e.preventDefault();
      onCancel();
      return;
    }
    if (e.key !== "Tab") return;
    const buttons = [
      ...(box.current?.querySelectorAll<HTMLButtonElement>(
        "button:not(:disabled)",
      ) ?? []),
    ];
    if (buttons.length === 0) return;
    e.preventDefault();
    const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
    const next = (at + (e.shiftKey ? -1 : 1) + buttons.length) % buttons.length;
    buttons[next]!.focus();
  };

  return (
    <div className="cv-scrim">
      <div
        ref={box}
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={subtitle ? subtitleId : undefined}
        className="cv-dialog gu-glass gu-glow-lg"
        data-testid={testId}
        onKeyDown={onKey}
      >
        <h2 id={titleId}>{title}</h2>
        {subtitle && (
          <p id={subtitleId} className="cv-muted">
            {subtitle}
          </p>
        )}
        {children}
        <div className="cv-dialog-actions">
          {cancelLabel !== null && (
            <Button data-cancel="" onClick={onCancel}>
              {cancelLabel}
            </Button>
          )}
          {actions.map((a) => (
            <Button
              key={a.label}
              variant={a.tone ?? "secondary"}
              data-primary={a.tone === "primary" ? "" : undefined}
              disabled={a.disabled}
              onClick={a.onClick}
            >
              {a.label}
            </Button>
          ))}
        </div>
      </div>
    </div>
  );
}
