// The login window's page: a bundle of its own, so that the window the
// operator waits for at start loads the login form and nothing of the rest
// of the program (no router, no other views). Its scripts and styles are
// named in the page's head and fetched at once.
import { createApp, h } from "vue";
import { ElConfigProvider } from "element-plus";
import "element-plus/es/components/config-provider/style/css";
import zhCn from "element-plus/es/locale/lang/zh-cn";
import "element-plus/theme-chalk/base.css";
import "./styles.css";
import LoginView from "./views/LoginView.vue";
import { Admin } from "./api/admin";

// Asked for while the form is being built.
const bootstrap = Admin.getLoginBootstrap();

createApp({ render: () => h(ElConfigProvider, { locale: zhCn }, () => h(LoginView, { bootstrap })) }).mount("#app");
