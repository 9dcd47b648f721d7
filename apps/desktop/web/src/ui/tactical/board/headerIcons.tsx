/**
 * The board tools' drawn signs: a narrow header shows them in place of the
 * words of its wordier menus. Kept with the board, not the window's kit, so
 * the window's first scripts do not carry them.
 */
import {
  Copy,
  History,
  LayoutGrid,
  LayoutTemplate,
  type LucideIcon,
  Shapes,
  SquareDashed,
} from "lucide-react";

const SIGNS = {
  formation: LayoutGrid,
  zone: SquareDashed,
  graphic: Shapes,
  restore: History,
  templates: LayoutTemplate,
  clone: Copy,
} satisfies Record<string, LucideIcon>;

export type ToolSign = keyof typeof SIGNS;

export function ToolSignIcon({ name }: { name: ToolSign }) {
  const Shape = SIGNS[name];
  return (
    <Shape
      className="cv-icon cv-tac-sign"
      size={14}
      strokeWidth={2}
      aria-hidden="true"
      focusable="false"
    />
  );
}
