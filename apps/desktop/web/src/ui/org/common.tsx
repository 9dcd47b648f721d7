/** Small pieces the organisation screens share: redraw on change, one write at a time, tone chips. */
import { type ReactNode, useEffect, useReducer, useState } from "react";
import { opsErrorSentence } from "../../base/ops/rules";
import { useI18n } from "../context";

/** Redraws whenever the connection tells its subscribers something changed. */
export function useRedraw(subscribe: (listener: () => void) => () => void) {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => subscribe(redraw), [subscribe]);
}

export interface Runner {
  /** The name of the write in flight, or null. */
  busy: string | null;
  error: string | null;
  setError(error: string | null): void;
  /** Runs one write; its failure becomes the screen's one error sentence. */
  run<T>(
    name: string,
    call: () => Promise<T>,
    then?: (result: T) => void,
  ): Promise<void>;
}

export function useRunner(
  sentence: (error: unknown) => string | null = () => null,
): Runner {
  const { t } = useI18n();
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  return {
    busy,
    error,
    setError,
    async run(name, call, then) {
      setBusy(name);
      setError(null);
      try {
        const result = await call();
        then?.(result);
      } catch (e) {
        setError(sentence(e) ?? opsErrorSentence(e, t));
      } finally {
        setBusy(null);
      }
    },
  };
}

export type Tone = "green" | "amber" | "red" | "cyan" | "muted" | "faint";

export function ToneChip({
  tone,
  children,
  testId,
  title,
}: {
  tone: Tone | undefined;
  children: ReactNode;
  testId?: string;
  title?: string;
}) {
  return (
    <span
      className="cv-chip cv-org-chip"
      data-tone={tone ?? "muted"}
      data-testid={testId}
      title={title}
    >
      {children}
    </span>
  );
}
