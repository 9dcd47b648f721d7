/** The longest a start step waits for a frame: a hidden window draws none. */
const LATEST_MS = 250;

/**
 * Runs `then` once the frame after the current rendering has been drawn, or
 * after a short while at the latest. Returns a function that cancels it.
 */
export function afterNextPaint(
  win: Window | null | undefined,
  then: () => void,
): () => void {
  let done = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const once = () => {
    if (done) return;
    done = true;
    clearTimeout(fallback);
    clearTimeout(timer);
    then();
  };
  const fallback = setTimeout(once, LATEST_MS);
  const frame = win?.requestAnimationFrame?.(() => {
    timer = setTimeout(once, 0);
  });
  return () => {
    done = true;
    clearTimeout(fallback);
    clearTimeout(timer);
    if (frame !== undefined) win?.cancelAnimationFrame?.(frame);
  };
}
