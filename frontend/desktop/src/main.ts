import { createApp } from "vue";
// Element Plus's variables and resets; each component brings its own styles
// where a page imports it, so that a window parses only what it shows.
import "element-plus/theme-chalk/base.css";
import "./styles.css";
import App from "./App.vue";
import { createPageRouter } from "./router";
import { windowName } from "./lib/bridge";
import { listenForRoutes } from "./lib/routes";

if (windowName() === "main") listenForRoutes();

const app = createApp(App);
app.use(createPageRouter(windowName()));
app.mount("#app");
