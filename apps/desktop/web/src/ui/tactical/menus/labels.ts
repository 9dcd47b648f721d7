/**
 * The shown names of actions, groups and kinds: the catalogue's when it has
 * one, else the registry's own (an action added by another provider).
 */
import type { TacticalAction } from "../../../base/tactical/actions/types";
import { kindLabel } from "../../../base/tactical/actions/types";

type T = (key: string, values?: Record<string, unknown>) => string;

const orElse = (t: T, key: string, fallback: string) => {
  const text = t(key);
  return text === key ? fallback : text;
};

export const actionText = (t: T, action: TacticalAction) =>
  orElse(t, `tactical.action.${action.id}`, action.label);

export const groupText = (t: T, group: string) =>
  orElse(t, `tactical.group.${group}`, group);

export const kindText = (t: T, kind: string) =>
  orElse(t, `tactical.kind.${kind}`, kindLabel(kind));
