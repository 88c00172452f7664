import { createRouter, createWebHashHistory, type Router } from "vue-router";
import LoginView from "./views/LoginView.vue";
import TicketView from "./views/TicketView.vue";
import HomeView from "./views/HomeView.vue";
import MembersView from "./views/MembersView.vue";
import MemberView from "./views/MemberView.vue";
import RechargeView from "./views/RechargeView.vue";
import CheckoutView from "./views/CheckoutView.vue";
import { ApiFailure, Phone } from "./api";

// The pages that check the session before they load anything; the login
// pages need none, and the home page asks for the account itself.
const OPEN_PAGES = new Set(["/login", "/t", "/home"]);

export function createPhoneRouter(): Router {
  const router = createRouter({
    history: createWebHashHistory(),
    routes: [
      { path: "/login", component: LoginView },
      { path: "/t", component: TicketView },
      { path: "/home", component: HomeView },
      { path: "/members", component: MembersView },
      { path: "/members/:id(\\d+)", component: MemberView },
      { path: "/members/:id(\\d+)/recharge", component: RechargeView },
      { path: "/members/:id(\\d+)/checkout", component: CheckoutView },
      { path: "/checkout", component: CheckoutView },
      { path: "/:pathMatch(.*)*", redirect: "/home" },
    ],
    scrollBehavior: (_to, _from, saved) => saved ?? { top: 0 },
  });
  router.beforeEach(async (to) => {
    if (OPEN_PAGES.has(to.path)) return true;
    try {
      await Phone.me();
    } catch (err) {
      if (err instanceof ApiFailure && err.status === 401) return "/login";
      // Unreachable or failing: the page's own calls say so.
    }
    return true;
  });
  return router;
}
