// The shell tests' page: asks Echo.Ping for an answer and shows it, reports
// what it rendered back as an event, and echoes pushed events.
(function () {
  "use strict";
  const params = new URLSearchParams(location.hash.replace(/^#\/?\??/, ""));
  const word = params.get("word") || "你好";
  // ?big=n: one call with a text of n characters, as large as a page's
  // largest call, answered with its length.
  const big = Number(params.get("big") || 0);
  if (big > 0) {
    tellam
      .call("Echo", "Size", "x".repeat(big))
      .then((size) => tellam.emit("test-rendered", { size }))
      .catch((err) => tellam.emit("test-rejected", err));
    return;
  }
  tellam.on("test-push", (e) => {
    document.getElementById("pushed").textContent = "收到事件：" + JSON.stringify(e.data);
    // {fetch: n} first loads n assets at once, as a page does after a change.
    const loads = [];
    for (let i = 0; i < ((e.data && e.data.fetch) || 0); i++) loads.push(fetch("/test.css?n=" + i).then((r) => r.text()));
    Promise.all(loads).then(() => tellam.emit("test-echo", { data: e.data, sender: e.sender, window: tellam.windowName }));
  });
  tellam
    .call("Echo", "Ping", word)
    .then((answer) => {
      document.getElementById("answer").textContent = answer;
      return tellam.emit("test-rendered", { text: document.getElementById("answer").textContent, window: tellam.windowName });
    })
    .then(() => tellam.call("Echo", "Ping"))
    .catch((err) => tellam.emit("test-rejected", err))
    .then(() => tellam.call("Echo", "Fail", "坏了"))
    .catch((err) => tellam.emit("test-rejected", err))
    .then(() => tellam.emit("session-changed", { admin_id: 1 }))
    .catch((err) => tellam.emit("test-rejected", { kind: err.kind, message: err.message, emit: true }));
  if (params.get("show") === "1") tellam.window.show();
})();
