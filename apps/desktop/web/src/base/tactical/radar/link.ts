/** What the Radar tab needs from the connection, the reporter and the telemetry hub. */
import type { PositionReporter } from "../../telemetry/position";
import type { PositionValue, TelemetryAdapter } from "../../telemetry/types";
import type { CrewSeat } from "./crew";
import type { FollowStore } from "./followStore";

export interface RadarOperation {
  id: string;
  name: string;
  status: string;
  tacticalBoardId: string;
  /** Whether the user takes part in it or commands it. */
  mine: boolean;
}

export interface ShareStatus {
  enabled: boolean;
  paused: boolean;
  scope: string;
}

export interface RadarView {
  rows: readonly unknown[];
  /** Server clock minus ours, measured when the rows were listed. */
  offsetMs: number;
  status: ShareStatus | null;
  /** Why the last listing failed; null after a good one. */
  error: string | null;
}

export interface RadarLink {
  subscribe(listener: () => void): () => void;
  now(): number;
  selfId(): string;
  online(): boolean;
  operations(): RadarOperation[];
  units(operationId: string): { id: string; name: string }[];
  nameOf(accountId: string): string;
  /** The accounts on one of the operation's roster units. */
  rosterMembers(operationId: string, unitId: string): string[];
  /** Who holds which crew station on the operation's assets. */
  crew(operationId: string): CrewSeat[];
  /** Links a board squad to a roster unit ("" unlinks); fails with the server's text. */
  setUnitRoster(
    boardId: string,
    unitId: string,
    rosterUnitId: string,
  ): Promise<void>;
  view(operationId: string): RadarView;
  list(operationId: string): Promise<void>;
  /** Makes the operation the one the reporter and the telemetry hub serve. */
  use(operationId: string): void;
  readonly reporter: PositionReporter;
  addAdapter(adapter: TelemetryAdapter): void;
  removeAdapter(id: string): void;
  reportManual(position: PositionValue): Promise<void>;
  openOperations(): void;
  readonly follow: FollowStore;
}
