import axe from "axe-core";

// jsdom has no canvas; axe only uses it for checks that are switched off here.
HTMLCanvasElement.prototype.getContext = () => null;

/** The serious and critical axe findings below `root`, one line each. */
export async function seriousViolations(root: Element): Promise<string[]> {
  const result = await axe.run(root, {
    rules: { "color-contrast": { enabled: false } },
  });
  return result.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map(
      (v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`,
    );
}
