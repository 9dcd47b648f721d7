import { createContext, useContext } from "react";
import type { OpsClient } from "../../base/ops/client";
import type { Roles } from "../../base/ops/page";
import type { ScheduleClient } from "../../base/schedule/client";

/** Every write of the calendar: one at a time, its failure as one sentence. */
export interface CalRunner {
  busy: boolean;
  run(call: () => Promise<unknown>, then?: () => void): void;
}

export type Drawer =
  | { kind: "availability" }
  | { kind: "series"; seriesId: string | null }
  | { kind: "occurrence"; occurrenceId: string }
  | { kind: "staffing"; operationId: string }
  | { kind: "blackouts" };

export interface CalContext {
  ops: OpsClient;
  schedule: ScheduleClient;
  roles: Roles;
  manager: boolean;
  online: boolean;
  now: number;
  /** The viewer's IANA zone. */
  zone: string;
  runner: CalRunner;
  nameOf(accountId: string): string;
  open(drawer: Drawer | null): void;
  /** Opens an operation's roster in the operations section. */
  openRoster(operationId: string): void;
}

const Ctx = createContext<CalContext | null>(null);
export const CalProvider = Ctx.Provider;

export function useCal(): CalContext {
  const value = useContext(Ctx);
  if (!value) throw new Error("calendar context missing");
  return value;
}
