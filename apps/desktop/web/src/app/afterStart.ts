/**
 * Work the main window's first screen does not need (the overlay's page, in
 * the same web process) waits until its start is done: the first screen
 * drawn, the server link started and a frame after that. A page that never
 * holds a start runs such work at once.
 */
let done: Promise<void> = Promise.resolve();

/** Holds work asked for with `afterStart` until the returned function runs. */
export function holdStart(): () => void {
  let release = () => {};
  done = new Promise<void>((resolve) => (release = resolve));
  return release;
}

/** Resolves once the start that is held (if any) is done. */
export function afterStart(): Promise<void> {
  return done;
}
