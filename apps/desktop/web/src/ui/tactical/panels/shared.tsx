/**
 * What the board's mission controls and panels share: the store and board
 * they act on, the capability gate, a ticking clock and the time of day.
 */
import { useEffect, useState } from "react";
import type { TacticalSnapshot } from "../../../base/tactical/model";
import type { TacticalStore } from "../../../base/tactical/store";
import type { Clock } from "../../../base/env";

export interface PanelProps {
  tactical: TacticalStore;
  snapshot: TacticalSnapshot;
  allowed(capability: string): boolean;
  nameOf(id: string): string;
  clock: Clock;
  selfId?: string;
  /** Writes may reach the board shown; false while a replay is shown. */
  canEdit?: boolean;
}

type Translate = (key: string, values?: Record<string, unknown>) => string;

/** A control's props for a capability: disabled with its title when it is not held. */
export const gateOf =
  (allowed: (c: string) => boolean, t: Translate) => (capability: string) =>
    allowed(capability)
      ? {}
      : { disabled: true, title: t("tactical.requires", { capability }) };

/** A value the server sends by name, from the catalogue; one the screen does not know reads as sent. */
export const named =
  (prefix: string, known: readonly string[]) =>
  (t: Translate, value: string) =>
    known.includes(value) ? t(`${prefix}.${value}`) : value;

export const routeStatus = named("tac.route.status", [
  "planning",
  "ready",
  "moving",
  "engaged",
  "holding",
  "complete",
  "aborted",
]);

/** The clock's time, ticking every `ms` while `on`. */
export function useNow(clock: Clock, ms: number, on: boolean): number {
  const [now, setNow] = useState(() => clock.now());
  useEffect(() => {
    setNow(clock.now());
    if (!on) return;
    const id = clock.setInterval(() => setNow(clock.now()), ms);
    return () => clock.clearInterval(id);
  }, [clock, ms, on]);
  return now;
}

/** Hours and minutes of a server timestamp; empty when it cannot be read. */
export function hhmm(iso: string): string {
  const t = Date.parse(iso);
  if (!Number.isFinite(t)) return "";
  const d = new Date(t);
  return `${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
}

export const digits = (text: string) => text.replace(/\D/g, "");
