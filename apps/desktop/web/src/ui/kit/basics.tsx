import {
  type ButtonHTMLAttributes,
  type ElementType,
  type ReactNode,
  useId,
} from "react";

const cx = (...names: (string | false | null | undefined)[]) =>
  names.filter(Boolean).join(" ");

export function Glass({
  as: Tag = "div",
  id,
  hover,
  glowLarge,
  className,
  children,
  ...rest
}: {
  as?: ElementType;
  id?: string;
  hover?: boolean;
  glowLarge?: boolean;
  className?: string;
  children?: ReactNode;
  [attr: string]: unknown;
}) {
  return (
    <Tag
      id={id}
      className={cx(
        "gu-glass",
        hover && "gu-glass-hover",
        glowLarge && "gu-glow-lg",
        className,
      )}
      {...rest}
    >
      {children}
    </Tag>
  );
}

/** A labelled control with a hint, or its error in place of the hint. */
export function Field({
  label,
  hint,
  error,
  errorTestId,
  children,
}: {
  label: ReactNode;
  hint?: ReactNode;
  error?: string | null;
  errorTestId?: string;
  children: (ids: {
    controlId: string;
    describedBy: string | undefined;
  }) => ReactNode;
}) {
  const controlId = useId();
  const noteId = useId();
  const note = error || hint;
  return (
    <div className="cv-field">
      <label htmlFor={controlId} className="cv-field-label">
        {label}
      </label>
      {children({ controlId, describedBy: note ? noteId : undefined })}
      {error ? (
        <p
          id={noteId}
          role="alert"
          className="cv-field-error"
          data-testid={errorTestId}
        >
          {error}
        </p>
      ) : hint ? (
        <p id={noteId} className="cv-muted cv-field-hint">
          {hint}
        </p>
      ) : null}
    </div>
  );
}

export type ButtonVariant = "primary" | "danger" | "ghost" | "secondary";

export function Button({
  variant = "secondary",
  label,
  testId,
  expanded,
  className,
  type = "button",
  children,
  ...rest
}: Omit<ButtonHTMLAttributes<HTMLButtonElement>, "aria-label"> & {
  variant?: ButtonVariant;
  label?: string;
  testId?: string;
  expanded?: boolean;
}) {
  return (
    <button
      type={type}
      className={cx("cv-button", `cv-button-${variant}`, className)}
      aria-label={label}
      aria-expanded={expanded}
      data-testid={testId}
      {...rest}
    >
      {children}
    </button>
  );
}

export function Chip({
  children,
  colour,
  title,
}: {
  children: ReactNode;
  colour?: string;
  title?: string;
}) {
  return (
    <span
      className="cv-chip"
      style={colour ? { color: colour, borderColor: colour } : undefined}
      title={title}
    >
      {children}
    </span>
  );
}

export function SectionHeader({
  children,
  right,
  id,
}: {
  children: ReactNode;
  right?: ReactNode;
  id?: string;
}) {
  return (
    <div className="cv-section-header">
      <h3 id={id}>{children}</h3>
      {right}
    </div>
  );
}

export function Muted({ children, id }: { children: ReactNode; id?: string }) {
  return (
    <p className="cv-muted" id={id}>
      {children}
    </p>
  );
}

/** One error sentence; nothing at all when there is none. */
export function ErrorText({
  children,
  testId,
}: {
  children?: string | null;
  testId?: string;
}) {
  if (!children) return null;
  return (
    <p role="alert" className="cv-error" data-testid={testId}>
      {children}
    </p>
  );
}

/** A small button showing a symbol; its label is read out and is its tooltip too. */
export function IconButton({
  label,
  title,
  testId,
  className,
  children,
  ...rest
}: Omit<ButtonHTMLAttributes<HTMLButtonElement>, "aria-label" | "type"> & {
  label: string;
  testId?: string;
}) {
  return (
    <button
      type="button"
      className={cx("cv-icon-button", className)}
      aria-label={label}
      title={title ?? label}
      data-testid={testId}
      {...rest}
    >
      {children}
    </button>
  );
}
