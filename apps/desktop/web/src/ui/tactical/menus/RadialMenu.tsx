/**
 * The radial (pie) menu: one slot per action group of the target's kind
 * around a centre kept inside the window, a ring per group, and a ring of
 * the objects below. Pointer direction or the arrow keys pick a slot; every
 * destructive action is armed by a first activation and runs on the second.
 */
import {
  type KeyboardEvent,
  type PointerEvent,
  useEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import {
  RADIAL_SLOT,
  type RadialSlot,
  belowRing,
  groupRing,
  radialCentre,
  sectorAt,
  slotOffset,
  stepSlot,
  topRing,
} from "../../../base/tactical/actions/radial";
import type { ActionRegistry } from "../../../base/tactical/actions/registry";
import type {
  ActionContext,
  ActionResult,
  ActionTarget,
  TacticalAction,
} from "../../../base/tactical/actions/types";
import { useI18n } from "../../context";
import { reasonText } from "../../../base/tactical/actions/reasons";
import { actionText, groupText, kindText } from "./labels";

export interface RadialMenuProps {
  registry: ActionRegistry;
  ctx: ActionContext;
  below: readonly ActionTarget[];
  /** The pointer (or the last mouse position), in window pixels. */
  at: { x: number; y: number };
  /** No opening animation. */
  reducedMotion?: boolean;
  onClose(): void;
  onRetarget(target: ActionTarget): void;
  onResult?(action: TacticalAction, result: ActionResult): void;
}

type Ring =
  { kind: "top" } | { kind: "group"; name: string } | { kind: "below" };

export function RadialMenu({
  registry,
  ctx,
  below,
  at,
  reducedMotion,
  onClose,
  onRetarget,
  onResult,
}: RadialMenuProps) {
  const { t } = useI18n();
  const root = useRef<HTMLDivElement>(null);
  const [ring, setRing] = useState<Ring>({ kind: "top" });
  const [active, setActive] = useState<number | null>(null);
  const [armed, setArmed] = useState<number | null>(null);
  const kind = ctx.targets[0]?.kind ?? "canvas";
  const applicable = useMemo(() => registry.applicable(ctx), [registry, ctx]);
  const slots: RadialSlot[] =
    ring.kind === "top"
      ? topRing(registry, kind, applicable, below.length)
      : ring.kind === "group"
        ? groupRing(registry, kind, ring.name, applicable)
        : belowRing(below);
  const centre = radialCentre(at, {
    width: window.innerWidth,
    height: window.innerHeight,
  });

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    root.current?.focus();
    return () => before?.focus?.();
  }, []);

  const show = (next: Ring) => {
    setRing(next);
    setActive(null);
    setArmed(null);
  };

  const back = () => (ring.kind === "top" ? onClose() : show({ kind: "top" }));

  const activate = async (index: number | null) => {
    if (index === null) return;
    const slot = slots[index];
    if (!slot) return;
    switch (slot.kind) {
      case "gap":
        setArmed(null);
        return;
      case "group":
        show({ kind: "group", name: slot.name });
        return;
      case "below":
        if (slot.count > 0) show({ kind: "below" });
        return;
      case "object":
        onRetarget(slot.target);
        return;
      case "action": {
        const { action, enabled } = slot.item;
        if (!enabled) return;
        if (action.destructive && armed !== index) {
          setArmed(index);
          setActive(index);
          return;
        }
        onClose();
        // Run first: an optional call would skip evaluating its arguments.
        const result = await action.execute(ctx);
        onResult?.(action, result);
      }
    }
  };

  const highlight = (index: number | null) => {
    setActive(index);
    setArmed(null);
  };

  const onKeyDown = (e: KeyboardEvent) => {
    const key = e.key;
    let handled = true;
    if (key === "Escape") onClose();
    else if (key === "Enter" || key === " ") void activate(active);
    else if (key === "ArrowRight" || key === "ArrowDown")
      highlight(stepSlot(slots, active, 1));
    else if (key === "ArrowLeft" || key === "ArrowUp")
      highlight(stepSlot(slots, active, -1));
    else if (key === "Backspace") back();
    else if (/^[1-9]$/.test(key)) {
      const index = Number(key) - 1;
      if (index < slots.length) {
        setActive(index);
        void activate(index);
      }
    } else handled = false;
    if (handled) {
      e.preventDefault();
      e.stopPropagation();
    }
  };

  const onPointerMove = (e: PointerEvent) => {
    if (e.buttons === 0) return;
    setActive(
      sectorAt(e.clientX - centre.x, e.clientY - centre.y, slots.length),
    );
  };

  const onPointerUp = (e: PointerEvent) => {
    if (e.button !== 2) return;
    const index = sectorAt(
      e.clientX - centre.x,
      e.clientY - centre.y,
      slots.length,
    );
    if (index !== null) void activate(index);
  };

  const slotText = (slot: RadialSlot, index: number): string => {
    switch (slot.kind) {
      case "gap":
        return "";
      case "group":
        return t("tactical.menu.groupCount", {
          name: groupText(t, slot.name),
          count: slot.count,
        });
      case "below":
        return t("tactical.menu.belowCount", { count: slot.count });
      case "object":
        return kindText(t, slot.target.kind);
      case "action":
        return armed === index
          ? t("tactical.menu.radialConfirm", { n: index + 1 })
          : actionText(t, slot.item.action);
    }
  };

  const id = (index: number) => `cv-radial-slot-${index}`;
  const centreLabel =
    ring.kind === "top" ? kindText(t, kind) : t("tactical.menu.back");

  return (
    <div
      className="cv-radial-backdrop"
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
      onContextMenu={(e) => {
        e.preventDefault();
        if (e.target === e.currentTarget) back();
      }}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
    >
      {centre.moved && (
        <svg className="cv-radial-tether" aria-hidden="true">
          <line
            x1={at.x}
            y1={at.y}
            x2={centre.x}
            y2={centre.y}
            strokeDasharray="4 4"
          />
        </svg>
      )}
      <div
        className={"cv-radial" + (reducedMotion ? "" : " cv-radial-animated")}
        style={{ left: centre.x, top: centre.y }}
      >
        <button
          type="button"
          className="cv-radial-centre"
          aria-label={centreLabel}
          tabIndex={-1}
          onClick={back}
        >
          {ring.kind === "top" ? kindText(t, kind) : "◂"}
        </button>
        <div
          ref={root}
          className="cv-radial-ring"
          role="menu"
          tabIndex={-1}
          aria-label={t("tactical.menu.radialLabel", {
            kind: kindText(t, kind),
          })}
          aria-activedescendant={
            active !== null && slots[active]?.kind !== "gap"
              ? id(active)
              : undefined
          }
          onKeyDown={onKeyDown}
        >
          {slots.map((slot, index) => {
            const offset = slotOffset(index, slots.length);
            const style = {
              left: offset.x - RADIAL_SLOT / 2,
              top: offset.y - RADIAL_SLOT / 2,
              width: RADIAL_SLOT,
              height: RADIAL_SLOT,
            };
            if (slot.kind === "gap")
              return (
                <div
                  key={index}
                  className="cv-radial-gap"
                  style={style}
                  aria-hidden="true"
                />
              );
            const disabled = slot.kind === "action" && !slot.item.enabled;
            const danger =
              slot.kind === "action" && slot.item.action.destructive;
            return (
              <div
                key={index}
                id={id(index)}
                role="menuitem"
                aria-disabled={disabled || undefined}
                title={
                  disabled && slot.kind === "action"
                    ? reasonText(t, slot.item.disabledReason)
                    : undefined
                }
                className={
                  "cv-radial-slot" +
                  (active === index ? " cv-active" : "") +
                  (danger ? " cv-danger" : "") +
                  (disabled ? " cv-disabled" : "")
                }
                style={style}
                onClick={() => void activate(index)}
              >
                <span className="cv-radial-number" aria-hidden="true">
                  {index + 1}
                </span>
                <span>{slotText(slot, index)}</span>
                {slot.kind === "action" && slot.item.action.icon && (
                  <span className="cv-radial-icon" aria-hidden="true">
                    {slot.item.action.icon}
                  </span>
                )}
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}
