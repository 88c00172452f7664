import { createRouter, createWebHashHistory, type RouteRecordRaw } from "vue-router";

// The main window shows the whole program under its navigation; every other
// window (the pool's popups, the spare) shows one page of its own. The login
// window has a page of its own (login.html).
const mainRoutes: RouteRecordRaw[] = [
  // The logout item of the application menu sends the main page here; the
  // login itself happens in the login window.
  { path: "/login", redirect: "/" },
  {
    path: "/",
    component: () => import("./views/main/MainLayout.vue"),
    children: [
      { path: "", component: () => import("./views/main/HomeView.vue") },
      { path: "dashboard", component: () => import("./views/main/DashboardView.vue") },
      { path: "cash-stats", component: () => import("./views/main/CashStatsView.vue") },
      { path: "balance-stats", component: () => import("./views/main/BalanceStatsView.vue") },
      { path: "commission-stats", component: () => import("./views/main/CommissionStatsView.vue") },
      { path: "admins", component: () => import("./views/main/AdminsView.vue") },
      { path: "members", component: () => import("./views/main/MembersView.vue") },
      { path: "levels", component: () => import("./views/main/LevelsView.vue") },
      { path: "items", component: () => import("./views/main/ItemsView.vue") },
      { path: "packs", component: () => import("./views/main/PacksView.vue") },
      { path: "employees", component: () => import("./views/main/EmployeesView.vue") },
      { path: "employee-levels", component: () => import("./views/main/EmployeeLevelsView.vue") },
      { path: "timed-services", component: () => import("./views/main/TimedServicesView.vue") },
      { path: "commission-presets", component: () => import("./views/main/CommissionPresetsView.vue") },
      { path: "timed-service-tables", component: () => import("./views/main/TimedServiceTablesView.vue") },
      { path: "timed-service-templates", component: () => import("./views/main/TimedServiceTemplatesView.vue") },
      { path: "times-card-templates", component: () => import("./views/main/TimesCardTemplatesView.vue") },
      { path: "times-cards", component: () => import("./views/main/TimesCardsView.vue") },
      { path: "bills", component: () => import("./views/main/BillsView.vue") },
      { path: "trade-records", component: () => import("./views/main/TradeRecordsView.vue") },
      { path: "withdrawal-records", component: () => import("./views/main/WithdrawalRecordsView.vue") },
      { path: "recharge-records", component: () => import("./views/main/RechargeRecordsView.vue") },
      { path: "about", component: () => import("./views/main/AboutView.vue") },
      { path: ":rest(.*)*", component: () => import("./components/NotOpen.vue") },
    ],
  },
];

const windowRoutes: RouteRecordRaw[] = [
  { path: "/warmup", component: () => import("./views/WarmupView.vue") },
  { path: "/notifications", component: () => import("./views/NotificationCenter.vue") },
  { path: "/notification-detail/:id(\\d+)", component: () => import("./views/NotificationDetail.vue"), props: true },
  { path: "/settings", component: () => import("./views/settings/SettingsView.vue") },
  { path: "/consume-item-picker", component: () => import("./views/ConsumeItemPicker.vue") },
  { path: "/employee-picker", component: () => import("./views/EmployeePicker.vue") },
  { path: "/member-picker", component: () => import("./views/MemberPicker.vue") },
  { path: "/member-create", component: () => import("./views/MemberCreate.vue") },
  { path: "/member-edit/:id(\\d+)", component: () => import("./views/MemberEdit.vue"), props: true },
  { path: "/member-detail/:id(\\d+)", component: () => import("./views/MemberDetail.vue"), props: true },
  { path: "/bill-detail/:id(\\d+)", component: () => import("./views/BillDetail.vue"), props: true },
  { path: "/trade-detail/:id(\\d+)", component: () => import("./views/TradeDetail.vue"), props: true },
  { path: "/trade-commission/:id(\\d+)", component: () => import("./views/TradeCommission.vue"), props: true },
  { path: "/employee-commission/:id(\\d+)", component: () => import("./views/EmployeeCommission.vue"), props: true },
  { path: "/checkout-commission", component: () => import("./views/CheckoutCommission.vue") },
  { path: "/withdrawal", component: () => import("./views/WithdrawalWindow.vue") },
  { path: "/withdrawal-detail/:id(\\d+)", component: () => import("./views/WithdrawalDetail.vue"), props: true },
  { path: "/pos", component: () => import("./views/PosView.vue") },
  { path: "/recharge", component: () => import("./views/RechargeWindow.vue") },
  { path: "/recharge-detail/:id(\\d+)", component: () => import("./views/RechargeDetail.vue"), props: true },
  { path: "/times-card-open", component: () => import("./views/TimesCardOpen.vue") },
  { path: "/times-card-detail/:id(\\d+)", component: () => import("./views/TimesCardDetail.vue"), props: true },
  { path: "/timed-service-open", component: () => import("./views/TimedServiceOpen.vue") },
  { path: "/timed-service-detail/:id(\\d+)", component: () => import("./views/TimedServiceDetail.vue"), props: true },
  { path: "/member-cards/:id(\\d+)", component: () => import("./views/MemberCards.vue"), props: true },
  { path: "/updater", component: () => import("./views/UpdaterView.vue") },
  { path: "/contact-support", component: () => import("./views/ContactSupport.vue") },
  { path: "/:rest(.*)*", component: () => import("./views/PopupNotOpen.vue") },
];

export function createPageRouter(windowName: string) {
  return createRouter({
    history: createWebHashHistory(),
    routes: windowName === "main" ? mainRoutes : windowRoutes,
  });
}
