import { createRouter, createWebHashHistory, type Router } from "vue-router";
import LoginView from "./views/LoginView.vue";
import TicketView from "./views/TicketView.vue";
import HomeView from "./views/HomeView.vue";

export function createPhoneRouter(): Router {
  return createRouter({
    history: createWebHashHistory(),
    routes: [
      { path: "/login", component: LoginView },
      { path: "/t", component: TicketView },
      { path: "/home", component: HomeView },
      { path: "/:pathMatch(.*)*", redirect: "/home" },
    ],
  });
}
