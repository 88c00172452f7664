/*
 * Drives the card controller through its checks, writes and windows, with the fixture supplying
 * the database, the session and a recorder of window requests. Refusals are tested for their exact
 * text or field paths, and often also for leaving nothing behind: no card row and no window
 * request. Successful calls are followed into the stored trade, the recorded request or the log.
 * Dates are fixed against a today of 10 March 2026.
 */
#include "controller/timescard/testing/times_card_controller_fixture.h"

namespace tellam::controller {
namespace {

TEST_P(TimesCardControllerTest, EveryMethodRefusesWithoutALogin) {
    // The calls below are only stored as lambdas and run in the loop, so each of them meets the
    // cleared session.
    ASSERT_TRUE(s_.session->Clear());
    // Outcome turns the differing results into a plain Status, so one list can hold all the calls.
    // No card exists yet, so the login error for card 1 also shows that the login is checked
    // before the card is looked up.
    const std::vector<std::pair<const char*, std::function<Status()>>> calls = {
        {"List", [&] { return Outcome(c_->List({})); }},
        {"Get", [&] { return Outcome(c_->Get(1)); }},
        {"Open", [&] { return Outcome(c_->Open(Own())); }},
        {"Void", [&] { return c_->Void({1, ""}); }},
        {"ListForItem", [&] { return Outcome(c_->ListForItem({member_, 1})); }},
        {"PreviewExpireDate", [&] { return Outcome(c_->PreviewExpireDate({Duration("month"), "", 0})); }},
        {"OpenCardWindow", [&] { return c_->OpenCardWindow(); }},
        {"OpenCardWithMember", [&] { return c_->OpenCardWithMember(member_); }},
        {"OpenDetailWindow", [&] { return c_->OpenDetailWindow(1); }},
        {"ShowCardWindow", [&] { return c_->ShowCardWindow(member_, Present::Yes); }},
        {"ShowDetailWindow", [&] { return c_->ShowDetailWindow(1, Present::Yes); }},
    };
    for (const auto& [name, call] : calls) {
        Status st = call();
        ASSERT_FALSE(st) << name;
        EXPECT_EQ(st.error().Text(), "未登录") << name;
    }
    // A failed count becomes -1, so a database error cannot pass for "no cards".
    EXPECT_EQ(model::Count<model::TimesCard>(*db_).value_or(-1), 0);
    EXPECT_TRUE(windows_->requests.empty());
}

TEST_P(TimesCardControllerTest, RequestsAreCheckedAsReceivedWithTheirLabels) {
    // Everything wrong at once, reported in the request's own order.
    TimesCardOpenRequest bad;
    // The member and the number of uses are left at their defaults, and these two are reported as
    // well: eight fields set wrong and two left out make the ten paths below.
    bad.Duration = model::TimesCardDuration("fortnight");
    bad.StartDate = "2026-02-30";
    bad.CustomDays = 3651;
    // The path names the bad element by its zero-based index: the 0 in second place gives
    // itemIds[1].
    bad.ItemIDs = {4, 0};
    bad.DailyLimit = -1;
    bad.Amount = 10'000'001;
    bad.PayChannel = model::PayChannel("paypal");
    // A repeated id is reported on the whole list, without an index.
    bad.EmployeeIDs = {3, 3};
    EXPECT_EQ(Paths(Outcome(c_->Open(bad))),
              (std::vector<std::string>{"memberId", "duration", "startDate", "customDays", "itemIds[1]", "totalTimes",
                                        "dailyLimit", "amount", "payChannel", "employeeIds"}));

    // The remark is measured before it is trimmed.
    TimesCardOpenRequest padded = Own();
    // 2 + 255 + 2 = 259 characters as received. Trimmed first, it would be 255 and no longer carry
    // the padding that is refused here.
    padded.Remark = "  " + std::string(255, 'x') + "  ";
    EXPECT_EQ(Paths(Outcome(c_->Open(padded))), (std::vector<std::string>{"remark"}));

    struct Case {
        const char* name;
        std::function<Status()> call;
        std::vector<FieldError> want;
    };
    // Each case expects the full list of field errors, path and message, so an extra error fails
    // as much as a missing one. The previews send 0 custom days and get no complaint about it,
    // because the schema skips an empty value before it applies the minimum of 1.
    const std::vector<Case> cases = {
        {"page size above 100", [&] { return Outcome(c_->List({1, 101, 0, {}, {}})); },
         {{"pageSize", "每页条数必须小于或等于100"}}},
        {"status outside the five", [&] { return Outcome(c_->List({1, 10, 0, {}, CardStatus("lost")})); },
         {{"status", "状态必须是[pending active expired exhausted voided]中的一个"}}},
        {"tier outside the ten", [&] { return Outcome(c_->List({1, 10, 0, Duration("week"), {}})); },
         {{"duration", "有效期必须是[day1 day3 day7 day15 halfMonth month quarter year custom permanent]中的一个"}}},
        {"void without a card", [&] { return c_->Void({0, ""}); }, {{"id", "计次卡为必填字段"}}},
        {"usability without member and item", [&] { return Outcome(c_->ListForItem({0, 0})); },
         {{"memberId", "会员为必填字段"}, {"itemId", "消费项目为必填字段"}}},
        {"preview without a tier", [&] { return Outcome(c_->PreviewExpireDate({{}, "", 0})); },
         {{"duration", "有效期为必填字段"}}},
        {"preview on no real day", [&] { return Outcome(c_->PreviewExpireDate({Duration("month"), "2026-02-30", 0})); },
         {{"startDate", "生效日期的格式必须是YYYY-MM-DD"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldErrors(c.call()), c.want) << c.name;
    EXPECT_EQ(model::Count<model::TimesCard>(*db_).value_or(-1), 0);
}

TEST_P(TimesCardControllerTest, ACommissionDraftNeedsAManagerNamingStaffDoesNot) {
    Cashier();
    TimesCardOpenRequest drafted = Own();
    // Mode "none" and zero amounts still count as a draft: that the commission is present at all
    // is enough to require a manager.
    drafted.Commission = service::PrepaidCommissionInput{model::CommissionPerformanceMode("actual"), 0,
                                                model::CommissionMode("none"), 0, 0, {}};
    EXPECT_EQ(Outcome(c_->Open(drafted)).error().Text(), "仅店长可使用该功能");
    EXPECT_EQ(model::Count<model::TimesCard>(*db_).value_or(-1), 0);

    // The same cashier gets through once the draft is gone, so the refusal above belongs to the
    // commission and not to opening cards.
    auto plain = c_->Open(Own());
    ASSERT_TRUE(plain) << plain.error().Text();
    EXPECT_EQ(plain->AdminID, (*s_.session->Current()).AdminID) << "the operator is the logged-in cashier";
}

TEST_P(TimesCardControllerTest, PreviewExpireDateFromTodayOrTheStartGiven) {
    struct Case {
        const char* name;
        TimesCardPreviewExpireRequest req;
        model::TimePoint start;
        std::optional<model::TimePoint> expire;
    };
    // A month runs to the same day of the next month, 10 March to 10 April, and is cut to the
    // month's end where that day is missing, 31 January to 28 February. Custom days count the
    // start day: 30 days from 12 March are 20 in March and 10 in April, so the last one is 10
    // April.
    const std::vector<Case> cases = {
        {"month from today", {Duration("month"), "", 0}, Day(3, 10), Day(4, 10)},
        {"custom from a later start", {Duration("custom"), "2026-03-12", 30}, Day(3, 12), Day(4, 10)},
        {"a start in the past still answers", {Duration("month"), "2026-01-31", 0}, Day(1, 31), Day(2, 28)},
        {"permanent", {Duration("permanent"), "", 0}, Day(3, 10), std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = c_->PreviewExpireDate(c.req);
        ASSERT_TRUE(got) << c.name << ": " << got.error().Text();
        EXPECT_EQ(got->StartDate, c.start) << c.name;
        EXPECT_EQ(got->ExpireDate, c.expire) << c.name;
    }
    EXPECT_TRUE(nlohmann::json(*c_->PreviewExpireDate({Duration("permanent"), "", 0}))["expireDate"].is_null());

    // Zero days pass the request's schema, which treats 0 as not given, so the refusal is a plain
    // error about the duration and not a field error.
    auto noDays = c_->PreviewExpireDate({Duration("custom"), "", 0});
    ASSERT_FALSE(noDays);
    EXPECT_EQ(noDays.error().Text(), "计次卡有效期不合法");
}

TEST_P(TimesCardControllerTest, TheCardOpeningWindowIsOneWindowThatSwitchesMembers) {
    ASSERT_TRUE(c_->OpenCardWindow());
    ASSERT_TRUE(c_->OpenCardWithMember(5));
    ASSERT_TRUE(c_->ShowCardWindow(7, Present::Yes));
    ASSERT_EQ(windows_->requests.size(), 3u);
    // Just the route, the member and the present flag vary between the three requests. The shared
    // kind "times-card-open" is what keeps them to one window, and the member stands both in the
    // route and as the switch id.
    auto want = [](std::string route, uint64_t member, bool present) {
        return std::tuple(std::string("times-card-open"), std::move(route), std::string("计次卡开卡"), 640, 700, 640,
                          700, std::string("times-card-open"), std::string("times-card-open-member-select"), member,
                          std::string(), present);
    };
    // No member: no switch id, so an open window is not told to switch.
    EXPECT_EQ(testing::Fields(windows_->requests[0]), want("/times-card-open", 0, false));
    EXPECT_EQ(testing::Fields(windows_->requests[1]), want("/times-card-open?memberId=5", 5, false));
    EXPECT_EQ(testing::Fields(windows_->requests[2]), want("/times-card-open?memberId=7", 7, true));

    // With the application not ready the call fails and records nothing, so the count stays at
    // three.
    windows_->ready = false;
    EXPECT_TRUE(c_->OpenCardWithMember(3).error().Is(ErrAppNotReady));
    EXPECT_EQ(windows_->requests.size(), 3u);
}

TEST_P(TimesCardControllerTest, EachLiveCardHasItsOwnDetailWindow) {
    const uint64_t id = AddCard(TimesCardRow().From(Day(3, 1)));
    const uint64_t voided = AddCard(TimesCardRow().From(Day(3, 1)));
    testing::VoidTimesCard(*db_, voided);

    ASSERT_TRUE(c_->OpenDetailWindow(id));
    ASSERT_TRUE(c_->ShowDetailWindow(id, Present::Yes));
    ASSERT_EQ(windows_->requests.size(), 2u);
    const std::string n = std::to_string(id);
    // The card's id is part of the kind as well as the route, so two cards get two windows while
    // the same card asked for twice names the same one. No switch event or switch id is needed,
    // since such a window never changes its card.
    auto want = [&](bool present) {
        return std::tuple("times-card-detail-" + n, "/times-card-detail/" + n, "计次卡详情 · #" + n, 900, 700, 640,
                          640, std::string("times-card-detail"), std::string(), uint64_t{0}, std::string(), present);
    };
    EXPECT_EQ(testing::Fields(windows_->requests[0]), want(false));
    EXPECT_EQ(testing::Fields(windows_->requests[1]), want(true));

    // Id 0 is refused as missing, while a voided card and one that was never there give the same
    // answer.
    EXPECT_EQ(c_->OpenDetailWindow(0).error().Text(), "计次卡ID不能为空");
    EXPECT_EQ(c_->OpenDetailWindow(voided).error().Text(), "计次卡不存在或已作废");
    EXPECT_EQ(c_->OpenDetailWindow(9999).error().Text(), "计次卡不存在或已作废");
    // The card is looked up before the application is asked for.
    windows_->ready = false;
    EXPECT_TRUE(c_->OpenDetailWindow(id).error().Is(ErrAppNotReady));
    EXPECT_EQ(windows_->requests.size(), 2u);
}

// The others' way to a card (the AI connector, the desktop side of the
// message centre) brings the window to the front.
TEST_P(TimesCardControllerTest, TheDetailOpenerOfOtherAreasPresentsTheWindow) {
    const uint64_t id = AddCard(TimesCardRow().From(Day(3, 1)));
    // The opener takes a function that yields the controller, not the controller itself. The
    // fixture's `c_` is wrapped in a Result to fit that type.
    auto opener = NewTimesCardDetailOpener([this] { return Result<std::shared_ptr<TimesCardController>>(c_); });
    ASSERT_TRUE(opener->OpenDetailWindow(id));
    ASSERT_EQ(windows_->requests.size(), 1u);
    EXPECT_EQ(windows_->requests[0].Kind, "times-card-detail-" + std::to_string(id));
    EXPECT_TRUE(windows_->requests[0].Present);
    // The controller's own error comes back through the opener unchanged.
    EXPECT_EQ(opener->OpenDetailWindow(id + 100).error().Text(), "计次卡不存在或已作废");
}

TEST_P(TimesCardControllerTest, TheRowMenuOpensTheRowsCardAndOnlyLogsAnythingElse) {
    namespace shell = platform::shell;
    const uint64_t id = AddCard(TimesCardRow().From(Day(3, 1)));
    // The menu is registered in the setup callback, and the test waits for the start before it
    // looks the menu up by name.
    shell::testing::RunningApp run({}, {}, [&](shell::App& app) {
        ASSERT_TRUE(RegisterTimesCardRowContextMenu(app, c_, s_.log));
    });
    ASSERT_TRUE(run.WaitStarted());
    auto menu = run.app().ContextMenu("times-card-row-menu");
    ASSERT_TRUE(menu);
    auto item = menu->FindText("查看计次卡详情");
    ASSERT_TRUE(item);

    // Not a text, or no positive decimal id.
    for (const nlohmann::json& data : {nlohmann::json("abc"), nlohmann::json("0"), nlohmann::json(""),
                                       nlohmann::json("12x"), nlohmann::json(id)}) {
        item->Activate({"cards", {{"contextMenuData", data}}});
    }
    auto errors = testing::Errors(*s_.logSink);
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_EQ(errors[0]["msg"], "times card row context menu: invalid data");
    EXPECT_EQ(errors[0]["data"], "abc");
    EXPECT_EQ(errors[4]["data"], "") << "a number that is no text counts as empty";
    EXPECT_TRUE(windows_->requests.empty());

    // Well-formed but unknown: this passes the parsing and fails in the lookup, so the log entry
    // carries the id and the error in place of the raw data.
    item->Activate({"cards", {{"contextMenuData", "9999"}}});
    // The errors pile up in the sink, so they are read afresh after each step: five from the bad
    // data, and this one as the sixth.
    errors = testing::Errors(*s_.logSink);
    ASSERT_EQ(errors.size(), 6u);
    EXPECT_EQ(errors[5]["msg"], "times card row context menu: open detail failed");
    EXPECT_EQ(errors[5]["id"], 9999);
    EXPECT_EQ(errors[5]["error"], "计次卡不存在或已作废");

    item->Activate({"cards", {{"contextMenuData", std::to_string(id)}}});
    ASSERT_EQ(windows_->requests.size(), 1u);
    EXPECT_EQ(windows_->requests[0].Route, "/times-card-detail/" + std::to_string(id));
    // The row menu does not force the window to the front, unlike the opener for other areas.
    EXPECT_FALSE(windows_->requests[0].Present);
    EXPECT_EQ(testing::Errors(*s_.logSink).size(), 6u);
}

TEST_P(TimesCardControllerTest, OpeningFromATemplateTakesItsValuesNameAndTradeAndAVoidEndsTheCardOnce) {
    // A balance other than zero lets the trade below show that paying in cash leaves it alone:
    // 5000 before and 5000 after.
    ASSERT_TRUE(db_->Exec("UPDATE `members` SET `balance` = 5000 WHERE `id` = ?", {member_}));
    service::TimesCardTemplateSaveRequest t;
    t.Name = "洗车年卡";
    t.Duration = model::TimesCardDuration(model::TimesCardDuration::kYear);
    t.TotalTimes = 12;
    t.Amount = 99900;
    auto tpl = service::NewTimesCardTemplateService(templateRepo_, items_)->Create(t);
    ASSERT_TRUE(tpl) << tpl.error().Text();

    // The request keeps its own values next to the template's, so the expectations can tell which
    // side won. Channel and remark are taken from the request.
    TimesCardOpenRequest req = Own();  // a month, 10 uses, 200.00: the template's win
    req.TemplateID = tpl->ID;
    req.PayChannel = model::PayChannel("wechat");
    req.Remark = "  首次开卡 ";
    auto opened = c_->Open(req);
    ASSERT_TRUE(opened) << opened.error().Text();
    const uint64_t id = opened->ID;
    EXPECT_EQ(opened->Name, "洗车年卡 #" + std::to_string(id));
    EXPECT_EQ(std::tuple(opened->Duration, opened->TotalTimes, opened->OpenAmount, opened->CashPay, opened->Remark,
                         opened->PayChannel, opened->Status),
              std::tuple(std::string("year"), int64_t{12}, int64_t{99900}, int64_t{99900}, std::string("首次开卡"),
                         std::string("wechat"), std::string("active")));
    EXPECT_EQ(opened->StartDate, Day(3, 10)) << "no start date: today";
    EXPECT_EQ(opened->ExpireDate, model::LocalMidnight(2027, 3, 10));
    EXPECT_EQ(opened->Member.ID, 0u) << "the new card carries no member";

    auto trades = model::Select<model::Trade>(*db_, "`times_card_id` = ?", {id});
    ASSERT_TRUE(trades) << trades.error().Text();
    ASSERT_EQ(trades->size(), 1u);
    const model::Trade& tr = trades->front();
    EXPECT_EQ(tr.Type.str(), "times_card_open");
    // The full 999.00 is a cash movement, and the balance moves by nothing.
    EXPECT_EQ(std::tuple(tr.BalanceDelta, tr.CashDelta, tr.PreBalance, tr.PostBalance),
              std::tuple(int64_t{0}, int64_t{99900}, int64_t{5000}, int64_t{5000}));
    EXPECT_EQ(tr.CardDesc, "洗车年卡 #" + std::to_string(id) + " · 12次·1年卡 2026-03-10~2027-03-10");

    // The first void succeeds and the second finds no live card. Its remark is stored trimmed, as
    // the listing below shows.
    ASSERT_TRUE(c_->Void({id, " 重复开卡 "}));
    auto again = c_->Void({id, ""});
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().Text(), "计次卡不存在或已作废");
    EXPECT_EQ(model::Count<model::Trade>(*db_, "`times_card_id` = ?", {id}).value_or(-1), 1) << "the payment stays";

    // Voided cards can still be listed by asking for that status, with the remark, the operator
    // and the time of the voiding.
    auto voided = c_->List({1, 10, 0, {}, CardStatus("voided")});
    ASSERT_TRUE(voided) << voided.error().Text();
    ASSERT_EQ(voided->List.size(), 1u);
    const service::TimesCardResponse& v = voided->List[0];
    EXPECT_EQ(std::tuple(v.ID, v.Status, v.VoidRemark), std::tuple(id, std::string("voided"), std::string("重复开卡")));
    ASSERT_TRUE(v.VoidAdmin);
    EXPECT_EQ(v.VoidAdmin->ID, 1u);
    EXPECT_TRUE(v.VoidedAt.has_value());

    // A start before today is refused; the date is read as a local day.
    TimesCardOpenRequest early = Own();
    // Yesterday is refused here, although the preview accepts a past start. Tomorrow is accepted
    // and gives a pending card.
    early.StartDate = "2026-03-09";
    EXPECT_EQ(Outcome(c_->Open(early)).error().Text(), "生效日期不能早于今天");
    early.StartDate = "2026-03-11";
    auto tomorrow = c_->Open(early);
    ASSERT_TRUE(tomorrow) << tomorrow.error().Text();
    EXPECT_EQ(std::tuple(tomorrow->StartDate, tomorrow->Status), std::tuple(Day(3, 11), std::string("pending")));
}

TL_INSTANTIATE_FOR_ENGINES(TimesCardControllerTest);

}  // namespace
}  // namespace tellam::controller
