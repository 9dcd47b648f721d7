/** The failure of a server request as the pages handle and show it. */

export { GENERIC_ERROR, errorText } from "../errorText";
export const OFFLINE_TEXT = "offline — change not sent";

export class OpsError extends Error {
  override name = "OpsError";
  constructor(
    readonly code: number | "offline",
    message: string,
  ) {
    super(message);
  }
}

export function toOpsError(error: unknown): OpsError {
  if (error instanceof OpsError) return error;
  const object =
    typeof error === "object" && error !== null
      ? (error as { code?: unknown; message?: unknown })
      : null;
  const message =
    object && typeof object.message === "string" && object.message
      ? object.message
      : "request failed";
  if (object && typeof object.code === "number")
    return new OpsError(object.code, message);
  return new OpsError(500, message);
}

export const offlineError = () => new OpsError("offline", OFFLINE_TEXT);

/** Whether a failed write may be sent again with the same idempotency key. */
export function isRetriable(error: unknown): boolean {
  if (!(error instanceof OpsError)) return true;
  if (error.code === "offline") return false;
  if (error.code === 409)
    return error.message.startsWith("idempotency record contended");
  return error.code >= 500;
}

/** A fresh key: the method, "#", the time in base 36, "-", 8 random base-36 characters. */
export function newIdempotencyKey(
  method: string,
  now: number,
  random: () => number,
): string {
  const tail = (random().toString(36).slice(2) + "00000000").slice(0, 8);
  return `${method}#${now.toString(36)}-${tail}`;
}
