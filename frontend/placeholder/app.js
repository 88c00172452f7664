// Placeholder pages of the desktop windows until the real page bundle
// exists: the login window logs in, the main window shows the account and
// follows "menu-navigate", a spare popup window reports itself ready and
// takes the route it is given. Every page shows which window it is in.
(function () {
  "use strict";
  const me = tellam.windowName;
  const $ = (id) => document.getElementById(id);

  function route() {
    const r = location.hash.replace(/^#/, "");
    return r === "" ? "/" : r;
  }

  function show(view) {
    for (const el of document.querySelectorAll(".view")) el.hidden = el.id !== "view-" + view;
    document.body.dataset.view = view;
  }

  $("window-name").textContent = "窗口：" + me;
  $("btn-minimise").addEventListener("click", () => tellam.window.minimise());
  $("btn-close").addEventListener("click", () => tellam.window.close());

  function describe(session) {
    if (!session || !session.admin_id) return "未登录";
    return (session.nickname || session.username) + "（" + session.role + "）";
  }

  function renderLogin() {
    show("login");
    $("title").textContent = "登录";
    tellam
      .call("Admin", "GetLoginBootstrap")
      .then((b) => {
        if (b.storeName) $("store-name").textContent = b.storeName;
        if (b.username && !$("login-username").value) $("login-username").value = b.username;
        $($("login-username").value ? "login-password" : "login-username").focus();
      })
      .catch(() => {});
    // The login window shows itself once its page is there.
    tellam.window.show();
  }

  $("login-form").addEventListener("submit", (e) => {
    e.preventDefault();
    $("login-error").textContent = "";
    tellam
      .call("Admin", "Login", { username: $("login-username").value, password: $("login-password").value })
      .then(() => tellam.window.close())
      .catch((err) => {
        const fields = err && err.cause && err.cause.errors;
        $("login-error").textContent = fields && fields.length ? fields.map((f) => f.message).join("；") : err.message;
      });
  });

  function renderMain() {
    show("main");
    $("main-route").textContent = route();
    tellam
      .call("Admin", "GetInfo")
      .then((a) => ($("main-account").textContent = (a.nickname || a.username) + "（" + a.role + "）"))
      .catch(() => ($("main-account").textContent = "未登录"));
  }

  $("logout").addEventListener("click", () => tellam.call("Admin", "Logout").catch(() => {}));

  function renderWarmup() {
    show("warmup");
    tellam.emit("warmup-ready", me).catch(() => {});
  }

  function renderOther() {
    show("other");
    $("other-route").textContent = route();
    tellam.window.show();
  }

  function render() {
    const r = route();
    if (me === "main") return renderMain();
    if (r === "/login") return renderLogin();
    if (r === "/warmup") return renderWarmup();
    return renderOther();
  }

  tellam.on("session-changed", (e) => {
    if (me === "main") $("main-account").textContent = describe(e.data);
  });
  tellam.on("menu-navigate", (e) => {
    if (me === "main" && typeof e.data === "string") location.hash = "#" + e.data;
  });
  tellam.on("window-activate", (e) => {
    if (e.data && e.data.name === me && typeof e.data.route === "string") {
      location.hash = "#" + e.data.route.replace(/^\/?#/, "");
    }
  });
  window.addEventListener("hashchange", render);
  render();
})();
