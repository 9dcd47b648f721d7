// Injected at document start into the main frame of our own pages only. It is
// the one way a page reaches the host: invoke() for calls, listen() for events.
(() => {
  "use strict";
  if (window.location.origin !== "@ORIGIN@" || window.__CORVALEN_IPC__) return;
  const channel = window.webkit.messageHandlers["@HANDLER@"];
  // Calls without this token are refused: it proves the call came from here,
  // not from a frame that merely sees the message handler.
  const token = "@TOKEN@";
  const listeners = new Map();

  const toBase64 = (view) => {
    let text = "";
    for (let i = 0; i < view.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, view.subarray(i, i + 0x8000));
    }
    return btoa(text);
  };

  const invoke = (cmd, args) => {
    const message = { token, cmd: String(cmd) };
    if (args instanceof ArrayBuffer) {
      message.bytes = toBase64(new Uint8Array(args));
    } else if (ArrayBuffer.isView(args)) {
      message.bytes = toBase64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength));
    } else {
      message.args = args === undefined ? "{}" : JSON.stringify(args);
    }
    return channel.postMessage(message).catch(answer);
  };

  // The host answers every call by refusing it with a text that starts with
  // this mark, then "1" and the value's JSON or "0" and the error's: that
  // way of answering holds nothing of this page's script engine while the
  // call runs. Any other refusal is the engine's own or a call the host
  // dropped, and stays one.
  const MARK = "\u001e";
  const answer = (refusal) => {
    const text = refusal && typeof refusal.message === "string" ? refusal.message : "";
    if (text[0] !== MARK) throw refusal;
    const value = JSON.parse(text.slice(2));
    if (text[1] === "1") return value;
    throw value;
  };

  // The host sends a page only the events it listens to: the first handler
  // of a name registers the page for it, the last one to go unregisters.
  const registrations = new Map();
  const listen = (event, handler) => {
    const name = String(event);
    let set = listeners.get(name);
    if (!set) {
      set = new Set();
      listeners.set(name, set);
      registrations.set(
        name,
        invoke("plugin:event|listen", { event: name }).catch(() => null),
      );
    }
    const entry = (payload) => handler(payload);
    set.add(entry);
    return () => {
      if (!set.delete(entry) || set.size > 0 || listeners.get(name) !== set) return;
      listeners.delete(name);
      const registered = registrations.get(name);
      registrations.delete(name);
      registered.then((eventId) => {
        if (eventId !== null) {
          invoke("plugin:event|unlisten", { event: name, eventId }).catch(() => {});
        }
      });
    };
  };

  // A local file as an address the page can load; the host serves only the
  // files pages may show (attachments, pictures, captures).
  const convertFileSrc = (path) => "@FILE_ORIGIN@/" + encodeURIComponent(String(path));

  // Called by the host, one event at a time and in order.
  const deliver = (event, payload) => {
    const set = listeners.get(event);
    if (!set) return;
    for (const handler of [...set]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  };

  Object.defineProperty(window, "__CORVALEN_IPC__", {
    value: Object.freeze({ invoke, listen, convertFileSrc, __deliver: deliver }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
