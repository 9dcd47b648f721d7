/** How the pages put a failure into words: the one home of both rules. */
import { isObject } from "./records";

export const GENERIC_ERROR = "Something went wrong. Please try again.";

/** The shared error text: one sentence for any failure, or the fallback. */
export function errorText(error: unknown, fallback = GENERIC_ERROR): string {
  if (typeof error === "string") return error.trim() || fallback;
  if (error instanceof Error) return error.message.trim() || fallback;
  if (isObject(error) && typeof error.message === "string") {
    const message = error.message.trim();
    if (message) return message;
  }
  return fallback;
}

/**
 * A failure's own words, as they came: a rejection's text (the host rejects
 * with a string), an error's or a server answer's message; anything else is
 * described.
 */
export function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  if (isObject(error) && typeof error.message === "string")
    return error.message;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}
