/** Typing notices: sent while a draft is being written, and the line naming who else is typing. */
import type { Clock } from "../env";

export const TYPING_EVERY_MS = 3000;

/**
 * Tells the server "typing" at most once every three seconds while the text
 * is not blank, and "stopped" once when it is cleared, sent or left.
 */
export class TypingNotifier {
  private lastSent = -Infinity;
  private typing = false;

  constructor(
    private readonly clock: Clock,
    private readonly send: (typing: boolean) => void,
  ) {}

  changed(text: string): void {
    if (text.trim() === "") {
      this.stop();
      return;
    }
    const now = this.clock.now();
    if (now - this.lastSent < TYPING_EVERY_MS) return;
    this.lastSent = now;
    this.typing = true;
    this.send(true);
  }

  stop(): void {
    if (!this.typing) return;
    this.typing = false;
    this.lastSent = -Infinity;
    this.send(false);
  }
}

/** The catalogue key and values of the typing line; null when nobody else types. */
export function typingLine(
  userIds: readonly string[],
  selfId: string,
  nameOf: (id: string) => string,
): { key: string; values: Record<string, string> } | null {
  const names = [...new Set(userIds.filter((id) => id !== selfId))].map(nameOf);
  const [a, b, c] = names;
  if (names.length === 0) return null;
  if (names.length === 1) return { key: "chat.typing.one", values: { a: a! } };
  if (names.length === 2)
    return { key: "chat.typing.two", values: { a: a!, b: b! } };
  if (names.length === 3)
    return { key: "chat.typing.three", values: { a: a!, b: b!, c: c! } };
  return { key: "chat.typing.several", values: {} };
}
