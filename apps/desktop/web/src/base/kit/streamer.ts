import { Signal } from "../store";

export type MaskKind =
  "server" | "invite" | "device" | "person" | "message" | string;

const MASKS: Record<string, string> = {
  server: "server hidden",
  invite: "invite hidden",
  device: "device hidden",
  person: "member",
  message: "New message",
};

/** The kind's fixed placeholder while streamer mode is on, else the text itself. */
export function mask(
  text: string,
  kind: MaskKind,
  streamerOn: boolean,
): string {
  return streamerOn ? (MASKS[kind] ?? "hidden") : text;
}

/** The page's streamer-mode flag, set from the settings, that views subscribe to. */
export class StreamerFlag {
  private on = false;
  private readonly changes = new Signal();

  get(): boolean {
    return this.on;
  }

  set(value: boolean): void {
    if (value === this.on) return;
    this.on = value;
    this.changes.emit();
  }

  subscribe(listener: () => void): () => void {
    return this.changes.subscribe(listener);
  }

  mask(text: string, kind: MaskKind): string {
    return mask(text, kind, this.on);
  }
}
