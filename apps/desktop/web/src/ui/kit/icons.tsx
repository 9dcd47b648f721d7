import type { LucideIcon } from "lucide-react";
import {
  ArrowLeft,
  ArrowRight,
  CalendarDays,
  Check,
  ChevronDown,
  ChevronLeft,
  ChevronRight,
  ChevronUp,
  ChevronsLeft,
  Copy,
  Download,
  Link,
  Menu,
  Paperclip,
  Pencil,
  Plus,
  Power,
  Reply,
  Search,
  Shield,
  SmilePlus,
  Star,
  Trash2,
  X,
} from "lucide-react";

/** The interface's icons, drawn as lines so they need no font. */
export const ICONS = {
  back: ArrowLeft,
  forward: ArrowRight,
  check: Check,
  calendar: CalendarDays,
  expand: ChevronDown,
  collapsed: ChevronRight,
  previous: ChevronLeft,
  collapse: ChevronUp,
  hideNav: ChevronsLeft,
  copy: Copy,
  download: Download,
  link: Link,
  menu: Menu,
  attach: Paperclip,
  edit: Pencil,
  add: Plus,
  power: Power,
  reply: Reply,
  search: Search,
  escort: Shield,
  react: SmilePlus,
  pin: Star,
  delete: Trash2,
  close: X,
} satisfies Record<string, LucideIcon>;

export type IconName = keyof typeof ICONS;

/** An icon beside or instead of text; the text or the button's label names it. */
export function Icon({
  name,
  size = 16,
  filled = false,
}: {
  name: IconName;
  size?: number;
  filled?: boolean;
}) {
  const Shape = ICONS[name];
  return (
    <Shape
      className="cv-icon"
      data-icon={name}
      size={size}
      strokeWidth={2}
      fill={filled ? "currentColor" : "none"}
      aria-hidden="true"
      focusable="false"
    />
  );
}
