/**
 * A screen of the main surface as its feature contributes it, in one
 * registration: its place in the navigation (the section, where each mode
 * lists it, who may open it), what it needs of the server, how it is drawn
 * from what the root hands every screen, its palette commands and its global
 * keys. Each feature keeps its screens' code behind a lazy view, so the list
 * costs the first screen nothing but itself.
 */
import type { ReactNode } from "react";
import type { ServerConnection } from "../base/connection/connection";
import type { OpsSnapshot } from "../base/ops/snapshot";
import type { SectionEntry } from "../base/root/sections";
import type { Settings } from "../base/settings/record";
import type { KnowledgeFocus } from "../ui/knowledge/KnowledgePage";
import type { LogFocus } from "../ui/logistics/LogisticsPage";
import type { OpsFocus } from "../ui/ops/OperationsPage";
import type { TacticalFocus } from "../ui/tactical/board/TacticalView";
import type { DockHost } from "./dock/actions";
import type { RootStore } from "./root/store";
import type { ServerShell } from "./server/shell";

/** Where a link last asked a screen to open; a new nonce opens it again. */
export interface ScreenFocus {
  operations: OpsFocus | null;
  logistics: LogFocus | null;
  knowledge: KnowledgeFocus | null;
  missions: { missionId: string; nonce: number } | null;
  tactical: TacticalFocus | null;
  training: { trackId: string; nonce: number } | null;
}

/** Where the screens' links lead. */
export interface ScreenHost extends Required<DockHost> {
  /** Opens the training section on that track. */
  openTraining(trackId: string): void;
}

export interface ScreenContext {
  /** The page's own state: the local workspace, profile and navigation. */
  root: RootStore;
  shell: ServerShell;
  settings: Settings;
  focus: ScreenFocus;
  host: ScreenHost;
  /** Opens a channel by its id, under the name the sidebar shows. */
  openChannel(id: string): void;
}

/** What a screen's palette commands read, at each call. */
export interface PaletteSource {
  /** The live connection, else null. */
  connection(): ServerConnection | null;
  host(): DockHost;
}

/** The operations snapshot once loaded, else null. */
export function opsSnapshot(source: PaletteSource): OpsSnapshot | null {
  const c = source.connection();
  return c && c.ops.loaded ? c.ops.data : null;
}

export interface Screen extends SectionEntry {
  /**
   * What the screen needs to be drawn: the server live (the default), a
   * connection in whatever state, or nothing.
   */
  needs?: "live" | "connection" | "nothing";
  /**
   * How it is drawn; without it the root draws the section itself (the
   * settings), or says what the section will hold once there is a view.
   */
  render?(context: ScreenContext): ReactNode;
  /** Registers the screen's palette commands and searches; answers their removal. */
  palette?(source: PaletteSource): () => void;
  /** What its global keys do, by keybind id (the keys themselves are the user's). */
  keys?: Partial<Record<string, (host: DockHost) => void>>;
}
