import { Component, type ErrorInfo, type ReactNode } from "react";
import { useI18n } from "../context";

type Props = {
  /** Names the guarded part in the fallback's test id and in the log line. */
  area: string;
  /** "section" draws a panel with a way to try again; "row" one quiet line. */
  variant?: "section" | "row";
  /** The fallback goes away by itself when any of these change (a new channel, a new board). */
  resetKeys?: readonly unknown[];
  onError?: (error: unknown, area: string) => void;
  children?: ReactNode;
};

type State = { failed: boolean };

const sameKeys = (a: readonly unknown[] = [], b: readonly unknown[] = []) =>
  a.length === b.length && a.every((v, i) => Object.is(v, b[i]));

/**
 * Keeps a fault in one part of the window to that part. Without it React
 * unmounts the whole root on a render error, so one record the server sent
 * in an unexpected shape would blank every screen.
 */
export class ErrorBoundary extends Component<Props, State> {
  override state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error(
      `view "${this.props.area}" failed`,
      error,
      info.componentStack,
    );
    this.props.onError?.(error, this.props.area);
  }

  override componentDidUpdate(prev: Props) {
    if (this.state.failed && !sameKeys(prev.resetKeys, this.props.resetKeys))
      this.setState({ failed: false });
  }

  private readonly retry = () => this.setState({ failed: false });

  override render() {
    if (!this.state.failed) return this.props.children;
    return this.props.variant === "row" ? (
      <RowFallback area={this.props.area} />
    ) : (
      <SectionFallback area={this.props.area} onRetry={this.retry} />
    );
  }
}

function SectionFallback({
  area,
  onRetry,
}: {
  area: string;
  onRetry: () => void;
}) {
  const { t } = useI18n();
  return (
    <div className="cv-boundary" role="alert" data-testid={`boundary-${area}`}>
      <p className="cv-boundary-title">{t("kit.boundary.section")}</p>
      <p className="cv-boundary-hint">{t("kit.boundary.sectionHint")}</p>
      <button
        type="button"
        className="cv-button cv-button-secondary"
        onClick={onRetry}
      >
        {t("kit.boundary.retry")}
      </button>
    </div>
  );
}

function RowFallback({ area }: { area: string }) {
  const { t } = useI18n();
  return (
    <div className="cv-boundary-row" data-testid={`boundary-${area}`}>
      {t("kit.boundary.row")}
    </div>
  );
}

/**
 * One row of a list, drawn by `draw` inside its own boundary: a row that
 * cannot be drawn shows one quiet line and the others stay.
 */
export function GuardedRow({
  area,
  draw,
}: {
  area: string;
  draw: () => ReactNode;
}) {
  return (
    <ErrorBoundary area={area} variant="row">
      <Drawn draw={draw} />
    </ErrorBoundary>
  );
}

/** Calls `draw` as its own component, so the boundary above it catches its faults. */
function Drawn({ draw }: { draw: () => ReactNode }) {
  return draw();
}
