/**
 * The board's right-click menu: the actions for the pressed object (or the
 * selection it belongs to), grouped, with their hotkeys and, for disabled
 * ones, the reason; plus what else lies below the pointer.
 */
import {
  type KeyboardEvent,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import type { ActionRegistry } from "../../../base/tactical/actions/registry";
import {
  menuGroups,
  menuPosition,
  needsConfirmation,
} from "../../../base/tactical/actions/surfaces";
import type {
  ActionContext,
  ActionResult,
  ActionTarget,
  TacticalAction,
} from "../../../base/tactical/actions/types";
import { useI18n } from "../../context";
import { reasonText } from "../../../base/tactical/actions/reasons";
import { actionText, groupText, kindText } from "./labels";

export interface ContextMenuProps {
  registry: ActionRegistry;
  /** The context of the menu's targets. */
  ctx: ActionContext;
  /** Other objects under the pointer, offered under "Below…". */
  below: readonly ActionTarget[];
  /** Where the pointer was, in window pixels. */
  at: { x: number; y: number };
  onClose(): void;
  /** Reopens the menu for one object below. */
  onRetarget(target: ActionTarget): void;
  /** Told what an action gave once it ran. */
  onResult?(action: TacticalAction, result: ActionResult): void;
}

export function ContextMenu({
  registry,
  ctx,
  below,
  at,
  onClose,
  onRetarget,
  onResult,
}: ContextMenuProps) {
  const { t } = useI18n();
  const root = useRef<HTMLDivElement>(null);
  const [armed, setArmed] = useState<string | null>(null);
  const [place, setPlace] = useState(at);
  const items = useMemo(() => registry.applicable(ctx), [registry, ctx]);
  const groups = menuGroups(items);
  const head = ctx.targets[0] ? kindText(t, ctx.targets[0].kind) : "";
  const header =
    ctx.targets.length > 1
      ? t("tactical.menu.selected", { kind: head, count: ctx.targets.length })
      : head;

  const entries = () => [
    ...(root.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? []),
  ];

  useLayoutEffect(() => {
    const el = root.current;
    if (!el) return;
    setPlace(
      menuPosition(
        at,
        { width: el.offsetWidth, height: el.offsetHeight },
        { width: window.innerWidth, height: window.innerHeight },
      ),
    );
  }, [at]);

  const close = useRef(onClose);
  close.current = onClose;

  // Focus moves in once per opening and back where it was on closing.
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const first = entries().find(
      (e) => e.getAttribute("aria-disabled") !== "true",
    );
    (first ?? entries()[0])?.focus();
    const outside = (e: PointerEvent) => {
      if (!root.current?.contains(e.target as Node)) close.current();
    };
    document.addEventListener("pointerdown", outside, true);
    return () => {
      document.removeEventListener("pointerdown", outside, true);
      before?.focus?.();
    };
  }, []);

  const move = (to: (i: number, n: number) => number) => {
    const list = entries();
    if (list.length === 0) return;
    const i = list.indexOf(document.activeElement as HTMLElement);
    list[to(i, list.length)]?.focus();
  };

  const onKeyDown = (e: KeyboardEvent) => {
    const step: Record<string, (i: number, n: number) => number> = {
      ArrowDown: (i, n) => (i + 1) % n,
      ArrowUp: (i, n) => (i - 1 + n) % n,
      Home: () => 0,
      End: (_i, n) => n - 1,
    };
    let key = e.key;
    if (key === "Tab") key = e.shiftKey ? "ArrowUp" : "ArrowDown";
    if (key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      onClose();
    } else if (step[key]) {
      e.preventDefault();
      move(step[key]);
    }
  };

  const choose = async (action: TacticalAction, enabled: boolean) => {
    if (!enabled) return;
    if (needsConfirmation(action, "context") && armed !== action.id) {
      setArmed(action.id);
      return;
    }
    onClose();
    const result = await action.execute(ctx);
    onResult?.(action, result);
  };

  return (
    <div
      ref={root}
      className="cv-tactical-menu"
      role="menu"
      aria-label={t("tactical.menu.label", { kind: header })}
      style={{ left: place.x, top: place.y }}
      onKeyDown={onKeyDown}
      onContextMenu={(e) => e.preventDefault()}
    >
      <div className="cv-tactical-menu-header" aria-hidden="true">
        {header}
      </div>
      {groups.map((group) => (
        <div
          key={group.name}
          role="group"
          aria-label={groupText(t, group.name)}
        >
          <div className="cv-tactical-menu-group" aria-hidden="true">
            {groupText(t, group.name)}
          </div>
          {group.items.map(({ action, enabled, disabledReason }) => {
            const label = actionText(t, action);
            return (
              <button
                key={action.id}
                type="button"
                role="menuitem"
                tabIndex={-1}
                data-action={action.id}
                className={
                  "cv-tactical-menu-item" +
                  (action.destructive ? " cv-danger" : "")
                }
                aria-disabled={!enabled || undefined}
                title={enabled ? undefined : reasonText(t, disabledReason)}
                onClick={() => void choose(action, enabled)}
              >
                <span>
                  {armed === action.id
                    ? t("tactical.menu.confirm", { label })
                    : label}
                </span>
                {action.defaultHotkey && (
                  <kbd aria-hidden="true">{action.defaultHotkey}</kbd>
                )}
              </button>
            );
          })}
        </div>
      ))}
      {below.length > 0 && (
        <div role="group" aria-label={t("tactical.menu.below")}>
          <div className="cv-tactical-menu-group" aria-hidden="true">
            {t("tactical.menu.below")}
          </div>
          {below.map((target) => (
            <button
              key={`${target.kind}:${target.id}`}
              type="button"
              role="menuitem"
              tabIndex={-1}
              className="cv-tactical-menu-item"
              onClick={() => onRetarget(target)}
            >
              {t("tactical.menu.belowItem", { kind: kindText(t, target.kind) })}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
