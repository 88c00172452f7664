/*
 * Drives the receipt printer against a fake spooler, with a temporary config, a fake clock, an
 * in-memory log and a recorder of raised events. A print call first has to pass the config gate;
 * its receipt is then either queued for a worker, or held under a token until ResolveOffline
 * answers. The tests judge the outcome by what reached the spooler, which events were raised and
 * which warnings were logged. The worker prints in the background, so a test waits for jobs, print
 * calls or events before it looks at them. A Fixture is built afresh in each test, so tokens and
 * counts start over.
 */
#include "service/receipt/receipt_printer.h"

#include <gtest/gtest.h>

#include <condition_variable>

#include "infra/config/keys.h"
#include "platform/spooler/fake_spooler.h"
#include "infra/printer/receipt_text.h"
#include "testing/log_records.h"
#include "testing/temp_config.h"

namespace tellam::service {
namespace {

namespace keys = infra::config::keys;
using platform::spooler::FakeSpooler;
using platform::spooler::Unavailable;
using namespace std::chrono_literals;

struct Emitted {
    std::string name;
    nlohmann::json data;
};

// A receipt printer on the fake spooler, printing switched on to "XP-58".
struct Fixture {
    testing::TempConfig config;
    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<FakeSpooler> spooler = std::make_shared<FakeSpooler>();
    base::FakeClock clock{std::chrono::system_clock::from_time_t(1709773504)};
    // Counts calls of the store reader, which lets the closed-gate test show that the store isn't
    // read when printing is off.
    int storeReads = 0;
    // Count card 12 of 10 uses with 3 used; no source at all when unset.
    bool cardsWired = true;
    std::unique_ptr<ReceiptPrinter> printer;

    // Guards `emitted`, since events can be raised on the worker as well as on the test's thread.
    // It is mutable so that the const Raised can lock it.
    mutable std::mutex mu;
    std::condition_variable cv;
    std::vector<Emitted> emitted;

    explicit Fixture(ReceiptPrinter::Options opts = {}) {
        config.cfg->Set(keys::PrintEnabled, true);
        // The blanks are deliberate: jobs and events must carry "XP-58", and the tests set the
        // spooler's state under that trimmed name.
        config.cfg->Set(keys::PrintPrinter, "  XP-58 ");
        printer = std::make_unique<ReceiptPrinter>(
            config.cfg, std::make_shared<infra::logger::Logger>(sink),
            [this]() -> Result<model::Store> {
                ++storeReads;
                model::Store s;
                s.Name = "小店";
                return s;
            },
            [] { return std::string("店长"); }, Cards(), spooler,
            [this](std::string_view name, nlohmann::json data) {
                std::lock_guard lock(mu);
                emitted.push_back({std::string(name), std::move(data)});
                cv.notify_all();
            },
            clock, opts);
    }

    TimesCardSource Cards() {
        return {[this](uint64_t id) -> Result<model::TimesCard> {
                    // Read at lookup time through `this`, so a test can cut the source off after
                    // the printer has been built.
                    if (!cardsWired) return Fail(ErrNoTimesCardSource);
                    model::TimesCard c;
                    c.ID = id;
                    c.TotalTimes = 10;
                    return c;
                },
                [](const std::vector<uint64_t>&) -> Result<std::map<uint64_t, int64_t>> {
                    // Uses already spent, by card id. With the total of 10 above, card 12 has 10 -
                    // 3 = 7 left.
                    return std::map<uint64_t, int64_t>{{12, 3}};
                }};
    }

    model::Recharge Recharge(uint64_t id) const {
        model::Recharge r;
        r.ID = id;
        r.CreatedAt = clock.Now();
        r.RechargeAmt = 10000;
        r.PostBalance = 10000;
        return r;
    }

    // Returns copies taken under the lock, in the order raised, so a test can inspect them while
    // the worker goes on.
    std::vector<Emitted> Raised(std::string_view name) const {
        std::lock_guard lock(mu);
        std::vector<Emitted> out;
        for (const auto& e : emitted)
            if (e.name == name) out.push_back(e);
        return out;
    }

    // Counts the events of that name since the fixture was built, not just new ones, so one raised
    // before the wait begins still satisfies it. Gives false if fewer than `n` have come after 10
    // seconds.
    bool WaitForEvents(std::string_view name, std::size_t n) {
        std::unique_lock lock(mu);
        return cv.wait_for(lock, 10s, [&] {
            std::size_t c = 0;
            for (const auto& e : emitted) c += e.name == name;
            return c >= n;
        });
    }
};

TEST(ReceiptPrinterTest, RechargeReceiptGoesToTheTrimmedPrinter) {
    Fixture f;
    f.printer->PrintRecharge(f.Recharge(7), "小王", "13800000000", {});
    ASSERT_TRUE(f.spooler->WaitForJobs(1, 10s));
    auto jobs = f.spooler->Jobs();
    EXPECT_EQ(jobs[0].printer, "XP-58");
    // The receipt must open with these control bytes, ahead of any text.
    EXPECT_TRUE(jobs[0].data.starts_with("\x1b\x40\x1c\x26"));
    // "#7" is plain ASCII, which GBK leaves unchanged, so it can be searched for without encoding.
    EXPECT_NE(jobs[0].data.find("#7"), std::string::npos);
}

// A bill for two washes at 1500, 3000 in all and paid from the balance. Amounts are in hundredths,
// so 3000 prints as 30.00 and the remaining 7000 as 70.00. Card 12 is the one Fixture::Cards
// knows; PrintCheckout looks it up just for the TimesCard kind.
BillResponse Bill(uint64_t id) {
    BillResponse b;
    b.ID = id;
    b.CreatedAt = std::chrono::system_clock::from_time_t(1709773504);
    b.MemberID = 3;
    b.Member = {3, "小王", "13800000000", ""};
    b.TotalAmount = b.PaidAmount = b.BalancePay = 3000;
    b.PayChannel = model::PayChannel("cash");
    b.PostBalance = 7000;
    b.Admin = {2, "cashier1", "小李"};
    b.TimesCardID = 12;
    b.Items = {{1, "洗车", 1500, {}, 2, 0, {}, 0, ""}};
    return b;
}

// Whether a 58 mm receipt holds the line, or the two-column line.
bool Has(const std::string& receipt, std::string_view text) {
    // The receipt is GBK bytes, so the text is encoded before the search. The added newline makes
    // the match reach the end of a line, so a value with something printed after it doesn't pass.
    return receipt.find(infra::printer::EncodeGBK(std::string(text) + "\n")) != std::string::npos;
}
bool Has(const std::string& receipt, std::string_view left, std::string_view right) {
    // Rebuilds the padded line at 32 columns, so this matches 58 mm receipts and would miss the
    // same pair laid out for wider paper.
    return Has(receipt, infra::printer::pairText(left, right, 32));
}

TEST(ReceiptPrinterTest, CheckoutReceiptIsReadiedHereAndHeldOrQueuedAsPos) {
    Fixture f;
    f.spooler->SetNotReady("XP-58", Unavailable("打印队列已暂停"));
    f.printer->PrintCheckout(Bill(41), CheckoutKind::Ordinary);
    // The readiness test ran before PrintCheckout returned.
    EXPECT_EQ(f.spooler->ReadyChecks(), 1);
    auto held = f.Raised(kReceiptPrintOffline);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].data["target"], "pos");
    EXPECT_EQ(held[0].data["ref"], 41);

    // The printer is still set as not ready here, yet the accepted receipt goes through: the
    // operator's answer is enough to send it.
    f.printer->ResolveOffline(held[0].data["token"].get<std::string>(), true);
    ASSERT_TRUE(f.spooler->WaitForJobs(1, 10s));
    const auto receipt = f.spooler->Jobs()[0].data;
    EXPECT_TRUE(Has(receipt, "消费小票"));
    EXPECT_TRUE(Has(receipt, "小店"));
    EXPECT_TRUE(Has(receipt, "单号", "#41"));
    EXPECT_TRUE(Has(receipt, "余额支付", "30.00"));
    EXPECT_TRUE(Has(receipt, "支付后余额", "70.00"));
}

TEST(ReceiptPrinterTest, CheckoutReceiptNamesTheBillsOperatorFirst) {
    // One case for each step of the fallback in PrintCheckout: the nickname, trimmed; the username
    // when the nickname is blank; the session operator when both are empty.
    struct Case {
        BillAdminResponse admin;
        std::string want;
    } cases[] = {
        {{2, "cashier1", " 小李 "}, "小李"},
        {{2, " cashier1 ", "  "}, "cashier1"},
        {{0, "", ""}, "店长"},  // the logged-in operator
    };
    Fixture f;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto bill = Bill(i + 1);
        bill.Admin = cases[i].admin;
        f.printer->PrintCheckout(bill, CheckoutKind::Ordinary);
        // Jobs pile up in the one fixture, so pass `i` waits for `i + 1` of them and then reads
        // the newest, at index `i`.
        ASSERT_TRUE(f.spooler->WaitForJobs(i + 1, 10s));
        EXPECT_TRUE(Has(f.spooler->Jobs()[i].data, "操作员", cases[i].want)) << cases[i].want;
    }
}

TEST(ReceiptPrinterTest, CountCardReceiptCarriesTheUsesLeftWhenKnown) {
    Fixture f;
    f.printer->PrintCheckout(Bill(1), CheckoutKind::TimesCard);
    ASSERT_TRUE(f.spooler->WaitForJobs(1, 10s));
    EXPECT_TRUE(Has(f.spooler->Jobs()[0].data, "计次卡消费小票"));
    EXPECT_TRUE(Has(f.spooler->Jobs()[0].data, "剩余次数", "7 次"));
    EXPECT_TRUE(testing::Warnings(*f.sink).empty());

    // A failed card lookup must not cost the customer the receipt: it still prints, without the
    // line for uses left, and leaves one warning.
    f.cardsWired = false;
    f.printer->PrintCheckout(Bill(2), CheckoutKind::TimesCard);
    ASSERT_TRUE(f.spooler->WaitForJobs(2, 10s));
    EXPECT_TRUE(Has(f.spooler->Jobs()[1].data, "计次卡消费小票"));
    // Searches for the bare label rather than using Has, which needs the whole line and would also
    // miss if the label were there with another value.
    EXPECT_EQ(f.spooler->Jobs()[1].data.find(infra::printer::EncodeGBK("剩余次数")), std::string::npos);
    auto warnings = testing::Warnings(*f.sink);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0]["msg"], "结账消息：读取计次卡失败，{剩余次数}{剩余天数} 留空");
}

TEST(ReceiptPrinterTest, ClosedGateDoesNothingAtAll) {
    // Which print calls a case makes. Switching recharges off leaves checkouts printing, so that
    // case must call PrintRecharge alone or the zero counts below would not hold.
    enum Sale { Both, Recharge, Checkout };
    struct Case {
        const char* name;
        std::function<void(infra::config::Config&)> set;
        Sale sale;
    } cases[] = {
        {"printing off", [](auto& c) { c.Set(keys::PrintEnabled, false); }, Both},
        {"blank printer", [](auto& c) { c.Set(keys::PrintPrinter, "   "); }, Both},
        {"recharges off", [](auto& c) { c.Set(keys::PrintOnRecharge, false); }, Recharge},
        {"checkouts off", [](auto& c) { c.Set(keys::PrintOnCheckout, false); }, Checkout},
    };
    for (const auto& c : cases) {
        Fixture f;
        c.set(*f.config.cfg);
        if (c.sale != Checkout) f.printer->PrintRecharge(f.Recharge(1), "", "", {});
        // A count-card sale would also look up the card, so the checks cover that path too: a
        // closed gate returns before the store, card and spooler are touched.
        if (c.sale != Recharge) f.printer->PrintCheckout(Bill(1), CheckoutKind::TimesCard);
        EXPECT_EQ(f.spooler->ReadyChecks(), 0) << c.name;
        EXPECT_EQ(f.storeReads, 0) << c.name;
        EXPECT_TRUE(f.emitted.empty()) << c.name;
        EXPECT_TRUE(f.sink->Lines().empty()) << c.name;
    }
}

TEST(ReceiptPrinterTest, GateReadsPaperWidthAnyOtherAs58) {
    Fixture f;
    // 60 is not a supported width and falls back to 58, while 80 is taken as it is. The second Set
    // takes effect on the same printer because the gate reads the config at each call.
    f.config.cfg->Set(keys::PrintPaperWidth, 60);
    EXPECT_EQ(f.printer->gate(keys::PrintOnCheckout.path)->width.mm, 58);
    f.config.cfg->Set(keys::PrintPaperWidth, 80);
    EXPECT_EQ(f.printer->gate(keys::PrintOnCheckout.path)->width.mm, 80);
}

TEST(ReceiptPrinterTest, NotReadyHoldsUnderNumberedTokensUntilAnswered) {
    Fixture f;
    f.spooler->SetNotReady("XP-58", Unavailable("打印队列已暂停"));
    f.printer->PrintRecharge(f.Recharge(5), "", "", {});
    f.printer->PrintRecharge(f.Recharge(6), "", "", {});
    auto held = f.Raised(kReceiptPrintOffline);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].data, (nlohmann::json{{"token", "1"},
                                            {"target", "recharge"},
                                            {"ref", 5},
                                            {"printer", "XP-58"},
                                            {"message", "打印队列已暂停"}}));
    EXPECT_EQ(held[1].data["token"], "2");
    EXPECT_EQ(f.spooler->PrintCalls(), 0);

    // Passing nullopt makes the printer ready again, but the held receipts stay held until their
    // tokens are answered.
    f.spooler->SetNotReady("XP-58", std::nullopt);
    f.printer->ResolveOffline("1", true);
    ASSERT_TRUE(f.spooler->WaitForJobs(1, 10s));
    f.printer->ResolveOffline("2", false);
    f.printer->ResolveOffline("1", true);   // answered already
    f.printer->ResolveOffline("99", true);  // never issued
    // A print that must not happen can't be waited for, so this gives the worker time to make a
    // wrong one before the count is checked.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(f.spooler->PrintCalls(), 1);
    EXPECT_TRUE(f.Raised(kReceiptPrintFailed).empty());
}

TEST(ReceiptPrinterTest, ExpiredTokenPrintsNothingAndASendIsToldSo) {
    Fixture f;
    f.spooler->SetNotReady("XP-58", Unavailable("打印机缺纸"));
    f.printer->PrintRecharge(f.Recharge(5), "", "", {});
    f.printer->PrintRecharge(f.Recharge(6), "", "", {});
    // Both receipts were held at the same fake instant, so this one step expires both tokens
    // without real waiting.
    f.clock.Advance(120s);
    f.printer->ResolveOffline("1", true);
    f.printer->ResolveOffline("2", false);  // no send: nothing to tell
    f.printer->ResolveOffline("1", true);   // told once
    auto failed = f.Raised(kReceiptPrintFailed);
    ASSERT_EQ(failed.size(), 1u);
    // The job id is 0 because the receipt never reached the spooler.
    EXPECT_EQ(failed[0].data, (nlohmann::json{{"target", "recharge"},
                                              {"ref", 5},
                                              {"printer", "XP-58"},
                                              {"message", "小票已过期，未打印"},
                                              {"jobId", 0}}));
    EXPECT_EQ(f.spooler->PrintCalls(), 0);
}

TEST(ReceiptPrinterTest, FullQueueBehindABusyWorkerDropsAndTells) {
    Fixture f;
    f.spooler->Hold(true);
    f.printer->PrintRecharge(f.Recharge(1), "", "", {});
    // Without this wait #1 might still sit in the queue and take one of its 16 places, and #17
    // would be dropped instead of #18.
    ASSERT_TRUE(f.spooler->WaitForPrintCalls(1, 10s));  // the worker is busy with #1
    for (uint64_t id = 2; id <= 17; ++id) f.printer->PrintRecharge(f.Recharge(id), "", "", {});
    EXPECT_TRUE(f.Raised(kReceiptPrintFailed).empty());  // 16 wait
    f.printer->PrintRecharge(f.Recharge(18), "", "", {});
    auto failed = f.Raised(kReceiptPrintFailed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].data["ref"], 18);
    EXPECT_EQ(failed[0].data["message"], "打印队列已满，本次小票未打印");
    auto warnings = testing::Warnings(*f.sink);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0]["msg"], "小票打印队列已满，丢弃本次打印");

    f.spooler->Hold(false);
    // 18 receipts less the dropped one: #1 in the worker's hands and #2 to #17 in the queue. Job
    // `i` must therefore carry recharge `i + 1`.
    ASSERT_TRUE(f.spooler->WaitForJobs(17, 10s));
    auto jobs = f.spooler->Jobs();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_NE(jobs[i].data.find("#" + std::to_string(i + 1)), std::string::npos) << "queue order";
    }
}

TEST(ReceiptPrinterTest, QuietResendThatFailsOnlyLogsButAFullQueueStillTells) {
    // With room for one, three re-sends cover each outcome: the first occupies the worker, the
    // second waits and the third finds the queue full.
    Fixture f(ReceiptPrinter::Options{.queueCapacity = 1});
    f.spooler->SetNotReady("XP-58", Unavailable("打印机脱机（请检查 USB 连接与电源）"));
    f.printer->PrintRecharge(f.Recharge(1), "", "", {});
    f.printer->PrintRecharge(f.Recharge(2), "", "", {});
    f.printer->PrintRecharge(f.Recharge(3), "", "", {});
    f.spooler->SetPrintError(platform::spooler::ErrPrintIncomplete);
    f.spooler->Hold(true);
    f.printer->ResolveOffline("1", true);
    ASSERT_TRUE(f.spooler->WaitForPrintCalls(1, 10s));
    f.printer->ResolveOffline("2", true);  // waits in the queue of one
    f.printer->ResolveOffline("3", true);  // dropped
    auto failed = f.Raised(kReceiptPrintFailed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].data["ref"], 3);
    f.spooler->Hold(false);
    // The call count can reach 2 before the second failure is logged, so the loop below polls for
    // the warnings, for about 2 seconds at most.
    ASSERT_TRUE(f.spooler->WaitForPrintCalls(2, 10s));
    // Both re-sends failed to print: logged, no more events.
    for (int i = 0; i < 100 && testing::Warnings(*f.sink).size() < 3; ++i) std::this_thread::sleep_for(20ms);
    auto warnings = testing::Warnings(*f.sink);
    // The drop comes first, logged while the worker was still blocked; the two failed prints
    // follow once the spooler is released.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[1]["msg"], "小票打印失败");
    EXPECT_EQ(f.Raised(kReceiptPrintFailed).size(), 1u);
}

TEST(ReceiptPrinterTest, FailedPrintRaisesTheHint) {
    Fixture f;
    f.spooler->SetPrintError(platform::spooler::ErrPrintIncomplete);
    f.printer->PrintRecharge(f.Recharge(9), "", "", {});
    // The failure is found by the worker after PrintRecharge has returned, so the event has to be
    // waited for.
    ASSERT_TRUE(f.WaitForEvents(kReceiptPrintFailed, 1));
    auto failed = f.Raised(kReceiptPrintFailed);
    EXPECT_EQ(failed[0].data["message"],
              "打印机未响应，本次小票可能仍在打印队列中；请检查 USB 连接与电源后到打印机队列确认");
    // The job had already been given a number when it failed, unlike an expired receipt, which
    // reports 0.
    EXPECT_EQ(failed[0].data["jobId"], 1);
}

// An unavailable printer is recognised even inside a wrapped error, and the full text is then
// shown, prefix included. An unrelated error such as "别的" gets the general advice and its own text
// is left out.
TEST(ReceiptPrinterTest, FailureHints) {
    struct Case {
        Error e;
        std::string want;
    } cases[] = {
        {platform::spooler::ErrUnsupported, "当前系统不支持小票打印"},
        {Unavailable("打印机缺纸"), "打印机缺纸"},
        {Error::Wrap("x", platform::spooler::ErrPrinterUnavailable), "x: 打印机当前不可用"},
        {Error::New("别的"), "请检查打印机电源、USB 连接、驱动状态与纸张"},
    };
    for (const auto& c : cases) EXPECT_EQ(receiptFailureHint(c.e), c.want);
}

}  // namespace
}  // namespace tellam::service
