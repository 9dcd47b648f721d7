import type { ReactNode } from "react";
import { type Root, hydrateRoot } from "react-dom/client";
import {
  FIRST_FRAME_RELEASE,
  FIRST_FRAME_SHOWN,
  FIRST_FRAME_VARIANT,
} from "../platform/firstFrameGate";
import { traceStartup } from "../platform/startupTrace";

/**
 * The wrapper of the first frame the window shows, the frames it does not
 * show taken out of the mount; null where none shows. The wrapper stays: it
 * is drawn as its content alone, and taking it out would redraw that.
 */
export function shownFrame(
  doc: Document,
  mount: HTMLElement,
): HTMLElement | null {
  const variant = doc.documentElement.getAttribute(FIRST_FRAME_SHOWN);
  let shown: HTMLElement | null = null;
  for (const child of Array.from(mount.children)) {
    if (!shown && child.getAttribute(FIRST_FRAME_VARIANT) === variant)
      shown = child as HTMLElement;
    else child.remove();
  }
  return shown;
}

/** The prefix of the ids the page generates after taking a frame over. */
export const LIVE_ID_PREFIX = "live-";

/**
 * Renders `tree` over the frame's markup, keeping its nodes where they are
 * what the tree draws; where they are not (a frame kept by an older build),
 * the tree is drawn anew in its place and `drawnAnew` is called, before the
 * render's commit is over.
 */
export function takeOver(
  wrapper: HTMLElement,
  tree: ReactNode,
  drawnAnew: () => void,
): Root {
  return hydrateRoot(wrapper, tree, {
    // The frame was drawn by another run of the page, whose generated ids
    // stay on the nodes taken over; the live page's own count starts again
    // from the same first id, so its new elements would carry the frame's ids
    // a second time and labels would name the wrong field. Its ids get a
    // prefix of their own.
    identifierPrefix: LIVE_ID_PREFIX,
    onRecoverableError: (error) => {
      drawnAnew();
      const cause = (error as { cause?: unknown }).cause ?? error;
      traceStartup(`first frame drawn anew: ${String(cause)}`);
      console.warn("The first frame differed from the page's screen:", cause);
    },
  });
}

/**
 * Makes the frame's wrapper the live page's container, drawn as before, and
 * lets the user's input through to it again, in the task that takes the frame
 * over: a key pressed while that task runs reaches the live page. Answers
 * the text typed while the frame showed.
 */
export function makeLive(wrapper: HTMLElement): string {
  wrapper.style.display = "contents";
  wrapper.removeAttribute(FIRST_FRAME_VARIANT);
  return releaseFrameInput(wrapper.ownerDocument);
}

/**
 * Lets through the input the head script held back while a frame showed,
 * and answers the text typed meanwhile; nothing where it held none.
 */
export function releaseFrameInput(doc: Document): string {
  const win = doc.defaultView as
    (Window & { [FIRST_FRAME_RELEASE]?: () => string | undefined }) | null;
  const release = win?.[FIRST_FRAME_RELEASE];
  if (!win || !release) return "";
  delete win[FIRST_FRAME_RELEASE];
  return release() ?? "";
}

/** The message box of the chat the live page shows. */
const COMPOSER = "textarea.cv-composer-box";

/** How long text typed at the frame waits for the live page's composer. */
const COMPOSER_WAIT_MS = 5000;

/**
 * Puts the text typed while the first frame showed at the end of the live
 * page's message box, as if typed there, and gives it the focus: at once
 * when the box is on screen, else when it comes (within a few seconds; text
 * typed at a screen without one is dropped then).
 */
export function typeIntoComposer(doc: Document, text: string): void {
  if (text === "") return;
  const put = (box: HTMLTextAreaElement) => {
    const win = doc.defaultView;
    const setValue = win
      ? Object.getOwnPropertyDescriptor(
          win.HTMLTextAreaElement.prototype,
          "value",
        )?.set
      : undefined;
    const value = box.value + text;
    // Through the element's own setter, so the page's view of the box
    // learns of the change from the input event as from a key.
    if (setValue) setValue.call(box, value);
    else box.value = value;
    box.dispatchEvent(new Event("input", { bubbles: true }));
    box.focus();
    box.setSelectionRange(value.length, value.length);
  };
  const box = doc.querySelector<HTMLTextAreaElement>(COMPOSER);
  if (box && !box.disabled) return put(box);
  const win = doc.defaultView;
  if (!win) return;
  const watch = new win.MutationObserver(() => {
    const found = doc.querySelector<HTMLTextAreaElement>(COMPOSER);
    if (!found || found.disabled) return;
    stop();
    put(found);
  });
  const timer = win.setTimeout(() => stop(), COMPOSER_WAIT_MS);
  const stop = () => {
    watch.disconnect();
    win.clearTimeout(timer);
  };
  watch.observe(doc.body, { childList: true, subtree: true, attributes: true });
}
