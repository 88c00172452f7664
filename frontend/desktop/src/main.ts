import { createApp } from "vue";
import ElementPlus from "element-plus";
import zhCn from "element-plus/es/locale/lang/zh-cn";
import "element-plus/dist/index.css";
import "./styles.css";
import App from "./App.vue";
import { createPageRouter } from "./router";
import { windowName } from "./lib/bridge";
import { listenForRoutes } from "./lib/routes";

if (windowName() === "main") listenForRoutes();

const app = createApp(App);
app.use(ElementPlus, { locale: zhCn });
app.use(createPageRouter(windowName()));
app.mount("#app");
