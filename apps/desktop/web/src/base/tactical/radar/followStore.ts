/**
 * The board screen's follow bindings and its one calibration, kept in memory
 * only: another board or operation drops the calibration, and bindings of
 * squads that left the board are pruned.
 */
import { Signal } from "../../store";
import type { BoardCalibration, FollowBinding } from "./follow";

export class FollowStore {
  private bindings = new Map<string, FollowBinding>();
  private cal: BoardCalibration | null = null;
  private key = "";
  private version = 0;
  private readonly changes = new Signal();

  subscribe = (listener: () => void) => this.changes.subscribe(listener);
  getVersion = () => this.version;

  private changed() {
    this.version += 1;
    this.changes.emit();
  }

  list(): FollowBinding[] {
    return [...this.bindings.values()];
  }
  calibration(): BoardCalibration | null {
    return this.cal;
  }

  /** The board on screen, its one operation (null when none or ambiguous) and its squads. */
  setBoard(
    boardId: string,
    operationId: string | null,
    ambiguous: boolean,
    unitIds: readonly string[],
  ) {
    const key = `${boardId}|${operationId ?? ""}`;
    let dirty = false;
    if (key !== this.key) {
      this.key = key;
      if (this.cal) dirty = true;
      this.cal = null;
    }
    if (!ambiguous)
      for (const [unitId, b] of this.bindings)
        if (!unitIds.includes(unitId) || b.operationId !== operationId) {
          this.bindings.delete(unitId);
          dirty = true;
        }
    if (dirty) this.changed();
  }

  bind(binding: FollowBinding) {
    this.bindings.set(binding.unitId, binding);
    this.changed();
  }
  unbind(unitId: string) {
    if (this.bindings.delete(unitId)) this.changed();
  }
  setCalibration(c: BoardCalibration | null) {
    this.cal = c;
    this.changed();
  }
  /** A new account, dropped views or withdrawn access: nothing of it stays. */
  clear() {
    if (this.bindings.size === 0 && !this.cal) return;
    this.bindings = new Map();
    this.cal = null;
    this.changed();
  }
}
