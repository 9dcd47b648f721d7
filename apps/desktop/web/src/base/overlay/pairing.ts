/**
 * Pairs this computer's overlay with the device bridge as a device of kind
 * "overlay": earlier overlay devices are revoked first, so only the newest
 * overlay can read and press.
 */
import type { BridgeStatus, PairingTicket } from "../devices/records";
import type { OverlayPairing } from "./host";
import { failureText } from "../errorText";

export const OVERLAY_SCOPES_ACTIONS = [
  "state:read:operation",
  "overlay:control",
  "action:order",
  "action:logistics",
  "action:request",
];
export const OVERLAY_SCOPES_READ = ["state:read:operation"];
export const NOT_SUBSCRIBED =
  "bridge: the app is not subscribed to presses, so the overlay was not paired";

/** What pairing needs of the main window's bridge manager. */
export interface PairingBridge {
  start(): Promise<BridgeStatus>;
  readonly dispatchable: boolean;
  revoke(deviceId: string): Promise<void>;
  issueOverlayCode(scopes: string[]): Promise<PairingTicket>;
}

/** Answers the pairing sent, or the error text recorded (null when the bridge is off). */
export async function pairOverlay(
  bridge: PairingBridge,
  allowActions: boolean,
  send: (pairing: OverlayPairing) => Promise<void>,
): Promise<{ pairing: OverlayPairing } | { error: string } | null> {
  try {
    const status = await bridge.start();
    if (!status.running) return null;
    if (!bridge.dispatchable) return { error: NOT_SUBSCRIBED };
    for (const d of status.devices)
      if (d.deviceKind === "overlay" && !d.revoked)
        await bridge.revoke(d.deviceId);
    const ticket = await bridge.issueOverlayCode(
      allowActions ? OVERLAY_SCOPES_ACTIONS : OVERLAY_SCOPES_READ,
    );
    const pairing = {
      endpoint: ticket.endpoint || status.endpoint,
      code: ticket.code,
      allowActions,
    };
    await send(pairing);
    return { pairing };
  } catch (e) {
    return { error: `bridge: ${failureText(e)}` };
  }
}
