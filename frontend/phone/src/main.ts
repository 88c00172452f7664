import { createApp } from "vue";
import "element-plus/theme-chalk/base.css";
import "./styles.css";
import App from "./App.vue";
import { createPhoneRouter } from "./router";
import { whenUnauthorized } from "./api";

const router = createPhoneRouter();
// A session that ended (expired, logged out elsewhere, account switched off)
// sends the phone to the login page, wherever it was.
whenUnauthorized(() => {
  const at = router.currentRoute.value.path;
  if (at !== "/login" && at !== "/t") void router.replace("/login");
});
createApp(App).use(router).mount("#app");
