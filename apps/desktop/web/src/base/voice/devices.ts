/** Audio device lists with readable names, and which preferred device is missing. */

export interface MediaDeviceLike {
  kind: string;
  deviceId: string;
  label: string;
}

export interface AudioDevice {
  deviceId: string;
  label: string;
}

export interface DeviceLists {
  inputs: AudioDevice[];
  outputs: AudioDevice[];
  labeled: boolean;
  lost: "audioinput" | "audiooutput" | null;
}

export function deviceLists(
  devices: readonly MediaDeviceLike[],
  preferredInput: string,
  preferredOutput: string,
): DeviceLists {
  const ofKind = (kind: string, word: string) =>
    devices
      // The lists offer the system's default themselves.
      .filter((d) => d.kind === kind && d.deviceId !== "default")
      .map((d, i) => ({
        deviceId: d.deviceId,
        label: d.label.trim() ? d.label : `${word} ${i + 1}`,
      }));
  const inputs = ofKind("audioinput", "Microphone");
  const outputs = ofKind("audiooutput", "Speaker");
  const labeled = devices.some(
    (d) =>
      (d.kind === "audioinput" || d.kind === "audiooutput") &&
      d.deviceId !== "default" &&
      d.label.trim() !== "",
  );
  const lost =
    preferredInput && !inputs.some((d) => d.deviceId === preferredInput)
      ? "audioinput"
      : preferredOutput && !outputs.some((d) => d.deviceId === preferredOutput)
        ? "audiooutput"
        : null;
  return { inputs, outputs, labeled, lost };
}
