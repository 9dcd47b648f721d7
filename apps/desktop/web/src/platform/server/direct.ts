/** The page's own network access: fetch for sign-in, WebSocket for the session. */
import {
  HTTPS_ONLY,
  isPlainToAnotherHost,
  socketAddress,
} from "../../base/server/address";
import {
  type HttpAnswer,
  type HttpPoster,
  ShownTransportError,
} from "../../base/server/auth";
import type { SocketFacade, SocketFactory } from "../../base/server/envelope";

type Fetch = (input: string, init: RequestInit) => Promise<Response>;

/** Posts to the origin; plain http to another computer is refused before any traffic. */
export function directPoster(origin: string, fetchFn: Fetch): HttpPoster {
  const base = origin.replace(/\/+$/, "");
  return {
    async post(path, body): Promise<HttpAnswer> {
      if (isPlainToAnotherHost(base)) throw new ShownTransportError(HTTPS_ONLY);
      const response = await fetchFn(base + path, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(body),
      });
      let json: unknown;
      try {
        json = await response.json();
      } catch {
        json = null;
      }
      return { status: response.status, json };
    },
  };
}

type SocketCtor = new (url: string) => WebSocket;

/**
 * The longest frame the session reads. A longer one ends the connection
 * unread: parsing tens of megabytes would hold the page past its heartbeat.
 * It leaves room for the snapshots of a large organisation (an operation of
 * 2 000 participants and units is several megabytes) and for a message of
 * 20 MB, which the chat draws cut.
 */
export const FRAME_LIMIT = 32 * 1_048_576;

/** The text's size in UTF-8, counted only when its length leaves it in doubt. */
function frameBytes(text: string): number {
  // Each UTF-16 unit is one to three bytes.
  if (text.length > FRAME_LIMIT || text.length * 3 <= FRAME_LIMIT)
    return text.length;
  return new TextEncoder().encode(text).length;
}

export const frameOverLimitText = (bytes: number) =>
  `the server sent a ${bytes} byte frame, over the ${FRAME_LIMIT} byte limit this connection carries`;

/**
 * Opens the page's WebSocket at the origin's "/ws". What the socket hears
 * (frames, then its close) is handed to `deliver` in arrival order; by
 * default it is applied at once.
 */
export function directSocketFactory(
  origin: string,
  Socket: SocketCtor,
  later: (fn: () => void) => void = (fn) => setTimeout(fn, 0),
  deliver: (work: () => void) => void = (work) => work(),
): SocketFactory {
  const url = socketAddress(origin);
  return () => {
    const facade: SocketFacade = {
      send: () => {},
      close: () => {},
      onopen: null,
      onmessage: null,
      onclose: null,
      onerror: null,
    };
    if (isPlainToAnotherHost(url)) {
      later(() => {
        facade.onerror?.(new Error(HTTPS_ONLY));
        facade.onclose?.();
      });
      return facade;
    }
    let ws: WebSocket;
    try {
      ws = new Socket(url);
    } catch (error) {
      later(() => {
        facade.onerror?.(error);
        facade.onclose?.();
      });
      return facade;
    }
    ws.onopen = () => facade.onopen?.();
    let over = false;
    ws.onmessage = (e: MessageEvent) => {
      if (over) return;
      const text = typeof e.data === "string" ? e.data : "";
      const bytes = frameBytes(text);
      if (bytes > FRAME_LIMIT) {
        over = true;
        const error = new Error(frameOverLimitText(bytes));
        deliver(() => facade.onerror?.(error));
        facade.close();
        return;
      }
      deliver(() => facade.onmessage?.(text));
    };
    ws.onerror = (e) => facade.onerror?.(e);
    // The close follows the frames still waiting, as it followed them on the wire.
    ws.onclose = () => deliver(() => facade.onclose?.());
    facade.send = (text) => {
      try {
        ws.send(text);
      } catch (error) {
        facade.onerror?.(error);
      }
    };
    facade.close = () => {
      try {
        ws.close();
      } catch {
        /* already closing */
      }
    };
    return facade;
  };
}
