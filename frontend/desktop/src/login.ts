// The login window's page: a bundle of its own (login.html), so that the
// window the operator waits for at start loads the login form and nothing of
// the rest of the program (no router, no other views).
import { bootstrap } from "./login-bootstrap";
import { createApp, h } from "vue";
import "element-plus/theme-chalk/base.css";
import "./styles.css";
import LoginView from "./views/LoginView.vue";
import type { LoginBootstrap } from "./api/admin";

// The form is built once the bootstrap has answered, so its first render
// already holds the store's name and the first-start hint, and nothing moves
// once it is on screen. A program slow to answer does not keep the form
// away: after a moment it is built without, and filled in when the answer
// comes.
let built = false;
function build(known?: LoginBootstrap): void {
  if (built) return;
  built = true;
  createApp({ render: () => h(LoginView, { bootstrap, known }) }).mount("#app");
}
bootstrap.then(build, () => build());
setTimeout(() => build(), 250);
