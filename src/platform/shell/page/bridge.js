// The page side of the tellam window shell. Pages include it with
// <script src="/__tellam/bridge.js"></script> (no inline script is needed, so
// pages can keep a strict Content-Security-Policy) and use window.tellam:
//
//   tellam.call(service, method, ...args) -> Promise of the result; rejects
//       with {kind, message, cause} ("TypeError", "ReferenceError",
//       "RuntimeError" with the error's JSON form as cause)
//   tellam.on(name, handler) -> unsubscribe function; handler({name, data, sender})
//   tellam.emit(name, data) -> Promise; only names the program lets pages emit
//   tellam.windowName       -> this window's name
//   tellam.window.show() / hide() / close() / minimise() / toggleMaximise()
//
// Elements with data-tellam-drag move the window when dragged; elements with
// data-context-menu="name" (and data-context-menu-data="…") open that row
// context menu of the program on a right click.
//
// The shell prepends `const __tellamConfig = {transport, windowName, fileDrop}`.
// Transport "webkit": a script message handler answers each message; events
// arrive through __tellamDispatch. Transport "http" (the headless shell):
// fetch for messages and an EventSource for events, authorised by the
// bridge's cookie.
(function () {
  "use strict";
  const cfg = typeof __tellamConfig === "object" ? __tellamConfig : { transport: "http" };

  let windowName = cfg.windowName || "";
  if (cfg.transport === "http" && !windowName) {
    // A browser tab stands in for one window: ?window=name, kept for the tab.
    const fromQuery = new URLSearchParams(location.search).get("window");
    if (fromQuery) sessionStorage.setItem("tellam.window", fromQuery);
    windowName = sessionStorage.getItem("tellam.window") || "main";
  }

  function send(msg) {
    if (cfg.transport === "webkit") {
      return window.webkit.messageHandlers.tellam
        .postMessage(JSON.stringify(msg))
        .then((text) => JSON.parse(text));
    }
    const { type, ...body } = msg;
    body.window = windowName;
    return fetch("/bridge/" + type, {
      method: "POST",
      credentials: "same-origin",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
    }).then((resp) => {
      if (!resp.ok) {
        return { error: { kind: "RuntimeError", message: "bridge: HTTP " + resp.status, cause: null } };
      }
      return resp.json();
    });
  }

  function settle(reply) {
    if (reply && reply.error) throw reply.error;
    return reply ? reply.result : undefined;
  }

  const listeners = new Map();

  function dispatch(event) {
    const set = listeners.get(event.name);
    if (!set) return;
    for (const handler of Array.from(set)) {
      try {
        handler(event);
      } catch (err) {
        console.error("tellam: listener of " + event.name + " failed", err);
      }
    }
  }

  if (cfg.transport === "webkit") {
    Object.defineProperty(window, "__tellamDispatch", { value: dispatch });
  } else {
    const source = new EventSource("/bridge/events", { withCredentials: true });
    source.onmessage = (e) => {
      try {
        dispatch(JSON.parse(e.data));
      } catch (err) {
        console.error("tellam: bad event", err);
      }
    };
  }

  function windowOp(op) {
    return send({ type: "window", op }).then(settle);
  }

  const api = {
    windowName,
    call(service, method, ...args) {
      return send({ type: "call", service, method, args }).then(settle);
    },
    on(name, handler) {
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(handler);
      return () => {
        const set = listeners.get(name);
        if (set) set.delete(handler);
      };
    },
    emit(name, data) {
      return send({ type: "emit", name, data: data === undefined ? null : data }).then(settle);
    },
    window: Object.freeze({
      show: () => windowOp("show"),
      hide: () => windowOp("hide"),
      close: () => windowOp("close"),
      minimise: () => windowOp("minimise"),
      toggleMaximise: () => windowOp("toggleMaximise"),
    }),
  };
  Object.defineProperty(window, "tellam", { value: Object.freeze(api), enumerable: true });

  document.addEventListener("mousedown", (e) => {
    if (e.button !== 0) return;
    const el = e.target.closest && e.target.closest("[data-tellam-drag]");
    if (!el || e.target.closest("button, input, select, textarea, a, [data-tellam-no-drag]")) return;
    if (e.detail === 2) {
      windowOp("toggleMaximise");
    } else {
      windowOp("startDrag");
    }
  });

  document.addEventListener("contextmenu", (e) => {
    const el = e.target.closest && e.target.closest("[data-context-menu]");
    if (!el) return;
    e.preventDefault();
    send({
      type: "contextmenu",
      menu: el.getAttribute("data-context-menu"),
      data: el.getAttribute("data-context-menu-data") || "",
      x: Math.round(e.clientX),
      y: Math.round(e.clientY),
    });
  });

  if (cfg.fileDrop) {
    const hasFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types || []).includes("Files");
    document.addEventListener("dragover", (e) => {
      if (hasFiles(e)) e.preventDefault();
    });
    document.addEventListener("drop", (e) => {
      if (!hasFiles(e)) return;
      e.preventDefault();
      const under = document.elementFromPoint(e.clientX, e.clientY) || e.target;
      const el = (under.closest && under.closest("[data-file-drop-target]")) || under;
      send({
        type: "drop",
        x: Math.round(e.clientX),
        y: Math.round(e.clientY),
        elementId: el.id || "",
        dropTarget: el.getAttribute("data-file-drop-target") || "",
        classList: Array.from(el.classList || []),
      });
    });
  }

  function ready() {
    send({ type: "ready" });
  }
  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", ready, { once: true });
  } else {
    ready();
  }
})();
