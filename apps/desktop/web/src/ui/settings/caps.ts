/** What this device can do, as the settings page needs to know it. */
export interface DeviceCaps {
  videoCodecs: string[];
  screenShareAudio: boolean;
  outputDeviceSelection: boolean;
  inCall: boolean;
  /** "sans:" + id or "mono:" + id → available. */
  fonts: Record<string, boolean>;
  /** Running in the desktop host, where the window can zoom. */
  webviewZoom: boolean;
  zoomError: string | null;
}

export const NO_CAPS: DeviceCaps = {
  videoCodecs: [],
  screenShareAudio: false,
  outputDeviceSelection: false,
  inCall: false,
  fonts: {},
  webviewZoom: false,
  zoomError: null,
};
