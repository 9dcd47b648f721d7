// What the main window runs of the game overlay once the host says the
// overlay's window is there: the controller, the radar picture and the host
// calls behind them. Most starts never show the overlay, so this comes after
// the first screen rather than with it.
export { OverlayController } from "../../base/overlay/controller";
export { actionLabel } from "../../base/overlay/page";
export { RadarFeed, radarOperation } from "../../base/overlay/radarFeed";
export { overlayHostOver } from "./host";
