/**
 * What the board screen mounts for tactical actions and zones:
 *
 * - `ContextMenu` at a right-click: `registry` (`tacticalActions()`), the
 *   `ctx` of the targets from `menuTargets(objectsAt(...))`, the objects
 *   `below`, the pointer `at`, and `onClose`/`onRetarget`/`onResult`.
 * - `RadialMenu` on a right-button long-press or the radial hotkey
 *   (`opensRadial`), with the same props and `reducedMotion`.
 * - `ZoneNode` inside the canvas's node for a zone, and `ZoneEditorStrip`
 *   for the selected zone; both report edits for a `ZoneEditBuffer`
 *   (`step` for the strip's previous/next and the zone keys, `release`
 *   for everything else).
 * - `useZoneKeys` and `useTacticalActionKeys` for the zone keys, the
 *   action hotkeys and the radial hotkey.
 * - `installTacticalPaletteSource` while the screen is mounted, giving the
 *   palette the selection's and the board's contexts.
 */
import "./tacticalBoard.css";

export { tacticalActions } from "../../../base/tactical/actions";
export { objectsAt, menuTargets } from "../../../base/tactical/actions/hit";
export { installTacticalPaletteSource } from "../../../base/tactical/actions/palette";
export {
  keyboardAction,
  opensRadial,
} from "../../../base/tactical/actions/surfaces";
export { ZoneEditBuffer } from "../../../base/tactical/zones/buffer";
export {
  zoneKeyEdit,
  readOnlyReasonKey,
} from "../../../base/tactical/zones/names";
export { ZoneEditorStrip } from "../zones/ZoneEditorStrip";
export { ZoneNode } from "../zones/ZoneNode";
export { ContextMenu } from "./ContextMenu";
export { RadialMenu } from "./RadialMenu";
export { useTacticalActionKeys, useZoneKeys } from "./useTacticalKeys";
