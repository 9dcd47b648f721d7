/**
 * The board tools' drawn signs: a narrow header shows them in place of the
 * words of its wordier menus. Kept with the board, not the window's kit, so
 * the window's first scripts do not carry them.
 */
import {
  Ban,
  Check,
  CircleCheck,
  Coffee,
  Copy,
  History,
  LayoutGrid,
  LayoutTemplate,
  type LucideIcon,
  Package,
  Pause,
  Play,
  Shapes,
  SquareDashed,
  UserPlus,
  Users,
  Wrench,
  X,
} from "lucide-react";

const SIGNS = {
  formation: LayoutGrid,
  zone: SquareDashed,
  graphic: Shapes,
  restore: History,
  templates: LayoutTemplate,
  clone: Copy,
  // The ready check's answers and its manager's controls.
  ready: Check,
  not_ready: X,
  afk: Coffee,
  need_assignment: UserPlus,
  technical_issue: Wrench,
  need_supplies: Package,
  close: CircleCheck,
  cancel: Ban,
  roster: Users,
  // The countdown's controls.
  pause: Pause,
  resume: Play,
} satisfies Record<string, LucideIcon>;

export type ToolSign = keyof typeof SIGNS;

export const isToolSign = (name: string): name is ToolSign => name in SIGNS;

export function ToolSignIcon({
  name,
  narrowOnly,
}: {
  name: ToolSign;
  /** Drawn only while the header is too narrow for the words beside it. */
  narrowOnly?: boolean;
}) {
  const Shape = SIGNS[name];
  return (
    <Shape
      className={`cv-icon ${narrowOnly ? "cv-tac-mark" : "cv-tac-sign"}`}
      size={14}
      strokeWidth={2}
      aria-hidden="true"
      focusable="false"
    />
  );
}
