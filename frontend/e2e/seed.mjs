// What a screen of the browser scenario finds in the shop before its first
// step. Each screen runs against a program of its own; what it needs is made
// here through the bridge by the bound calls the pages make, never by
// another screen's steps. A screen's `seed(shop)` calls the parts it needs.
// The records are those an operator would have set up at the counter; the
// names are the ones the screens look for.

// Account 1's password once its first login has changed it.
export const ACCOUNT1_PASSWORD = "Counter2024";
export const CASHIER = { username: "cashier1", password: "cash-123" };

export class Shop {
  constructor(program, initialPassword) {
    this.program = program;
    this.initialPassword = initialPassword;
    // What the main window's user button reads for whoever is logged in.
    this.shown = "";
  }

  // One message to the bridge as a page sends it (`type` is "call",
  // "window", …); a refusal throws with the program's message.
  async send(type, message) {
    const r = await fetch(`${this.program.url}/bridge/${type}`, {
      method: "POST",
      headers: { Authorization: `Bearer ${this.program.token}`, "Content-Type": "application/json" },
      body: JSON.stringify(message),
    });
    const text = await r.text();
    const what = message.service ? `${message.service}.${message.method}` : type;
    if (r.status !== 200) throw new Error(`${what}: HTTP ${r.status} ${text}`);
    const answer = JSON.parse(text);
    if (answer.error) throw new Error(`${what}: ${answer.error.message ?? JSON.stringify(answer.error)}`);
    return answer.result;
  }

  // One bound call, as a page would make it.
  call(service, method, ...args) {
    return this.send("call", { service, method, args });
  }

  // A login as the login window makes it: the call, then the window closes
  // itself.
  async logIn(username, password) {
    const who = await this.call("Admin", "Login", { username, password });
    await this.send("window", { window: "login", op: "close" });
    this.shown = who.nickname || who.username;
  }

  // Account 1 logged in; `changed` says whether its first password change
  // is behind it.
  async account1({ changed = true } = {}) {
    await this.logIn("admin", this.initialPassword);
    if (changed) {
      await this.call("Admin", "ChangePassword", { oldPassword: this.initialPassword, newPassword: ACCOUNT1_PASSWORD });
    }
  }

  // The cashier account, without the contact permission (a manager makes it).
  async cashier() {
    await this.call("Admin", "Create", { ...CASHIER, phone: "13800138000", role: "cashier" });
  }

  async logInCashier() {
    await this.logIn(CASHIER.username, CASHIER.password);
  }

  async defaultLevelId() {
    const [first] = await this.call("MemberLevel", "List");
    return first.id;
  }

  // The member levels: the default one reduces to 9 折, 银卡 to 9.5 and 金卡 to 8.
  async memberLevels() {
    const id = await this.defaultLevelId();
    await this.call("MemberLevel", "Save", {
      levels: [
        { id, name: "普通会员", discount: 9000, desc: "" },
        { id: 0, name: "银卡", discount: 9500, desc: "" },
        { id: 0, name: "金卡", discount: 8000, desc: "" },
      ],
    });
  }

  // The consume items by name: 洗剪吹 and 烫发 on sale, 染发 switched off.
  async items() {
    for (const [name, normalPrice, memberPrice] of [["洗剪吹", 4050, 0], ["染发", 30, 0], ["烫发", 12000, 9950]]) {
      await this.call("ConsumeItem", "Create", { name, normalPrice, memberPrice });
    }
    const ids = await this.itemIds();
    await this.call("ConsumeItem", "SetEnabled", { id: ids["染发"], enabled: false });
    return ids;
  }

  async itemIds() {
    const { list } = await this.call("ConsumeItem", "List", {});
    return Object.fromEntries(list.map((i) => [i.name, i.id]));
  }

  // The recharge pack the recharge window offers: 充100送10.
  async packs() {
    await this.call("RechargePack", "Create", { name: "充100送10", rechargeAmt: 10000, giftAmt: 1000 });
  }

  // The card type 洗剪吹十次卡: ten uses of 洗剪吹 or 烫发 within a month, 300 元.
  async cardTemplate() {
    const ids = await this.itemIds();
    await this.call("TimesCardTemplate", "Create", {
      name: "洗剪吹十次卡",
      duration: "month",
      itemIds: [ids["洗剪吹"], ids["烫发"]],
      totalTimes: 10,
      amount: 30000,
    });
  }

  // The level 技师 and two employees: 张三 (技师) and 李四 (the default level).
  async staff() {
    await this.call("EmployeeLevel", "Create", { name: "技师", desc: "负责剪发" });
    const levels = await this.call("EmployeeLevel", "List");
    const tech = levels.find((l) => l.name === "技师").id;
    await this.call("Employee", "Create", { name: "张三", levelId: tech, phone: "13800000001" });
    await this.call("Employee", "Create", { name: "李四", levelId: levels[0].id });
  }

  async employeeIds() {
    const r = await this.call("Employee", "List", { page: 1, pageSize: 0, keyword: "", levelId: 0, status: "" });
    return Object.fromEntries(r.list.map((e) => [e.name, e.id]));
  }

  // The tables 1号桌, VIP包间 and 2号桌, and the billing template 台球夜场
  // (30 元 for the first hour, then 25.50 元 an hour, proposing 1号桌).
  async timedTables() {
    for (const [name, remark] of [["1号桌", ""], ["VIP包间", "带空调"], ["2号桌", "靠窗"]]) {
      await this.call("TimedServiceTable", "Create", { name, remark });
    }
    const tables = await this.call("TimedServiceTable", "List", {});
    await this.call("TimedServiceTemplate", "Create", {
      name: "台球夜场",
      initialMinutes: 60,
      initialFee: 3000,
      unitMinutes: 60,
      overtimePrice: 2550,
      billingRule: "ceil",
      defaultTableId: tables.list.find((t) => t.name === "1号桌").id,
    });
  }

  // A member of the default level, with `balance` fen recharged in cash.
  async member(nickname, phone, balance = 0) {
    const m = await this.call("Member", "Create", { nickname, phone, levelId: await this.defaultLevelId() });
    if (balance > 0) await this.call("Recharge", "Create", { memberId: m.id, rechargeAmt: balance, payChannel: "cash" });
    return m.id;
  }

  // A walk-in sale of `items` ([[name, quantity]]) paid through `channel`;
  // `more` adds the staff and commission fields of a checkout.
  async walkInSale(items, channel, more = {}) {
    const ids = await this.itemIds();
    const cart = { memberId: 0, items: items.map(([name, quantity]) => ({ itemId: ids[name], quantity })) };
    const priced = await this.call("Bill", "Calculate", cart);
    const bill = await this.call("Bill", "Checkout", { ...cart, cashPay: priced.paidAmount, payChannel: channel, ...more });
    return bill.id;
  }

  // Three walk-in sales (WeChat, cash, Alipay); the WeChat one is cancelled
  // and 0.50 元 of the cash one refunded. Gives the three bills' ids.
  async salesCancelledAndRefunded() {
    const ids = [
      await this.walkInSale([["洗剪吹", 1]], "wechat"),
      await this.walkInSale([["烫发", 2]], "cash"),
      await this.walkInSale([["洗剪吹", 3]], "alipay"),
    ];
    await this.call("Bill", "Cancel", { id: ids[0], remark: "顾客不要了" });
    await this.call("Bill", "Refund", { id: ids[1], refundCash: 50 });
    return ids;
  }

  // The commissions a manager sets: 10 % of the refunded sale for 张三 (its
  // refund follows it), and a sale checked out with 5 元 fixed for 李四.
  async commissions() {
    const staff = await this.employeeIds();
    const { list } = await this.call("Trade", "List", { pageSize: 100 });
    const refund = list.find((t) => t.type === "refund");
    const sale = list.find((t) => t.type === "consume" && t.billId === refund.billId);
    await this.call("Trade", "SaveCommissionSettings", {
      tradeId: sale.id,
      employeeIds: [staff["张三"]],
      commissionMode: "ratio",
      performanceMode: "actual",
      commissionRateBp: 1000,
      shares: [{ employeeId: staff["张三"], shareBp: 10000 }],
    });
    await this.walkInSale([["洗剪吹", 1]], "cash", {
      employeeIds: [staff["李四"]],
      commission: {
        performanceMode: "actual",
        commissionMode: "fixed",
        fixedAmount: 500,
        shares: [{ employeeId: staff["李四"], shareBp: 10000 }],
      },
    });
  }

  async speech(enabled) {
    await this.call("Speech", "SaveSpeechSettings", { enabled, onRecharge: enabled, onCheckout: enabled });
  }

  async storeName(name) {
    await this.call("Store", "UpdateStore", { name });
  }

  // A shop that has traded for a while: every list has rows. Account 1 is
  // logged in.
  async tradingShop() {
    await this.account1();
    await this.cashier();
    await this.memberLevels();
    await this.items();
    await this.packs();
    await this.cardTemplate();
    await this.staff();
    await this.timedTables();
    await this.salesCancelledAndRefunded();
    await this.commissions();
    const memberId = await this.member("老顾客", "13900007777", 50000);
    const ids = await this.itemIds();
    await this.call("TimesCard", "Open", {
      memberId,
      duration: "permanent",
      itemIds: [ids["洗剪吹"]],
      totalTimes: 5,
      amount: 10000,
      payChannel: "cash",
    });
    await this.call("Withdrawal", "Create", { memberId, deductAmt: 1000, cashAmt: 1000, payChannel: "cash", remark: "" });
    const tables = await this.call("TimedServiceTable", "List", {});
    await this.call("TimedService", "Open", {
      memberId,
      serviceName: "台球夜场",
      initialMinutes: 60,
      initialFee: 3000,
      unitMinutes: 60,
      overtimePrice: 2550,
      billingRule: "ceil",
      tableId: tables.list.find((t) => t.name === "2号桌").id,
    });
  }
}
