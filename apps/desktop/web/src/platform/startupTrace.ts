/**
 * Start-up steps on the program's standard output, when its host asks for
 * them (it sets the flag below only then): "startup-trace <wall clock ms>
 * page <step>", the host's own steps' clock, so a start can be taken apart
 * step by step. Otherwise a step costs one look at the flag.
 */
export function traceStartup(step: string): void {
  const g = globalThis as {
    __cvStartupTrace?: boolean;
    __cvStartupSteps?: string[];
  };
  if (!g.__cvStartupTrace) return;
  const at = performance.timeOrigin + performance.now();
  console.info(`startup-trace ${at.toFixed(1)} page ${step}`);
  // The web process holds its standard output back in a buffer; a test
  // waiting on a step reads the steps from the page instead.
  (g.__cvStartupSteps ??= []).push(step);
}
