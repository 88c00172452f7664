/*
 * Checks the member controller over real repositories and a real member service, with the window
 * opener replaced by a fake that records its requests. Members are made through the controller
 * where its own path will do, and rows are written straight into the database where a test needs a
 * state such as a balance, a paid bill or a missing level. Refusals are checked twice over: the
 * error must be the right one, and the tables or the recorded requests must show that nothing
 * happened. The route builder is tested last, without a database.
 */
#include "controller/member/member_controller.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "repository/bill/bill_repository.h"
#include "repository/member/member_level_repository.h"
#include "repository/member/member_repository.h"
#include "testing/bill_rows.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"
#include "testing/member_rows.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

using base::FieldError;
using testing::Engine;
using testing::FieldErrors;
using Fields = std::vector<FieldError>;

// Whether a call worked, whatever it answered.
template <class T>
Status AsStatus(const Result<T>& r) {
    // Passes on the error itself, so Is() still works on the outcome, and drops the value, so
    // calls with different answers fit into one table.
    if (!r) return Fail(r.error());
    return Ok();
}

// Gives page and size outright, so the controller's defaults for 0 stay out of the case.
MemberListRequest Page(int64_t page, int64_t size, std::string keyword) {
    MemberListRequest r;
    r.Page = page;
    r.PageSize = size;
    r.Keyword = std::move(keyword);
    return r;
}

// Sets up one database stack with a member service and a controller for each test. Controllers
// from Make share `members_` and `windows_`, so a second one with other counters sees the same
// rows and records into the same fake.
class MemberControllerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (!s_.Open(GetParam())) return;
        auto levels = repository::NewMemberLevelRepository(s_.tdb.db, base::SystemClock());
        auto list = levels->List();
        ASSERT_TRUE(list && !list->empty());
        // No level is inserted here: the database must already hold one. Its id makes new members
        // valid, since a level id of 0 is refused.
        level_ = list->front().ID;
        members_ = service::NewMemberService(repository::NewMemberRepository(s_.tdb.db, base::SystemClock()), levels,
                                             repository::NewBillRepository(s_.tdb.db, base::SystemClock()),
                                             base::SystemClock());
        // These counters are empty; the test that needs real answers makes a controller of its
        // own.
        ctl_ = Make(counters_);
    }

    std::shared_ptr<MemberController> Make(MemberRecordCounters counters) {
        return NewMemberController(members_, s_.guard, s_.validator, windows_, std::move(counters));
    }

    // A phone and a stored level are enough for Create, so a test sets only the fields it is
    // about.
    MemberCreateRequest NewMember(std::string phone) const {
        MemberCreateRequest r;
        r.Phone = std::move(phone);
        r.LevelID = level_;
        return r;
    }

    // ASSERT needs a void function, so a failed create is marked by EXPECT and answered with 0.
    // The test goes on from there with an id the controller refuses.
    uint64_t Created(MemberCreateRequest r) {
        auto m = ctl_->Create(r);
        EXPECT_TRUE(m) << m.error().Text();
        return m ? m->ID : 0;
    }

    testing::ControllerStack s_;
    uint64_t level_ = 0;
    std::shared_ptr<service::MemberService> members_;
    std::shared_ptr<testing::FakeWindows> windows_ = std::make_shared<testing::FakeWindows>();
    MemberRecordCounters counters_;
    std::shared_ptr<MemberController> ctl_;
};

TEST_P(MemberControllerTest, NothingWithoutALogin) {
    // Inserted directly, because Create would itself be refused without a login.
    const uint64_t id = testing::InsertMember(*s_.tdb.db, "13800000001");
    const std::vector<std::pair<const char*, Status>> calls = {
        {"List", AsStatus(ctl_->List({}))},
        {"Get", AsStatus(ctl_->Get(id))},
        {"RecordCounts", AsStatus(ctl_->RecordCounts(id))},
        {"Create", AsStatus(ctl_->Create(NewMember("13800000002")))},
        {"UpdateProfile", ctl_->UpdateProfile({id, "新名", "13800000001", "", model::Gender(""), ""})},
        {"UpdateRemark", ctl_->UpdateRemark({id, "备注"})},
        {"UpdateLevel", ctl_->UpdateLevel({id, level_})},
        {"Delete", ctl_->Delete(id)},
        {"OpenCreateWindow", ctl_->OpenCreateWindow("")},
        {"OpenDetailWindow", ctl_->OpenDetailWindow(id)},
        {"OpenEditWindow", ctl_->OpenEditWindow(id)},
        {"OpenCardsWindow", ctl_->OpenCardsWindow(id)},
        {"ShowCreateWindow", ctl_->ShowCreateWindow(Present::Yes, {})},
    };
    for (const auto& [name, st] : calls) {
        ASSERT_FALSE(st) << name;
        EXPECT_TRUE(st.error().Is(infra::session::ErrNotLoggedIn)) << name << ": " << st.error().Text();
    }
    // The refused calls must leave no trace: the nickname is not "新名", the one member is neither
    // deleted nor joined by a second, and no window was asked for.
    EXPECT_EQ(testing::StoredMember(*s_.tdb.db, id).Nickname, "测试会员");
    EXPECT_EQ(testing::CountRows(*s_.tdb.db, "members"), 1);
    EXPECT_TRUE(windows_->requests.empty());
}

TEST_P(MemberControllerTest, ListDefaultsToTheFirstTenNewestAndChecksItsRequest) {
    s_.LogIn(1);
    std::vector<uint64_t> ids;
    // Twelve members, phones "13800001000" to "13800001011": two more than a default page holds,
    // so the total and the page's length differ.
    for (int i = 0; i < 12; ++i) ids.push_back(Created(NewMember("1380000" + std::to_string(1000 + i))));
    auto page = ctl_->List({});
    ASSERT_TRUE(page) << page.error().Text();
    EXPECT_EQ(page->Total, 12);
    ASSERT_EQ(page->List.size(), 10u);
    // The member created last comes first.
    EXPECT_EQ(page->List.front().ID, ids.back());

    // Of the twelve phones only the second, "13800001001", contains "1001"; the blanks around the
    // keyword must not spoil the match.
    auto byKeyword = ctl_->List(Page(1, 10, "  1001  "));
    ASSERT_TRUE(byKeyword) << byKeyword.error().Text();
    ASSERT_EQ(byKeyword->List.size(), 1u);
    EXPECT_EQ(byKeyword->List[0].ID, ids[1]);

    struct Case {
        MemberListRequest req;
        std::string field;
    };
    // Each request breaks one rule, two of them by one: size 101 and a keyword of 51 characters.
    // The page is -1 because 0 would be turned into 1 and pass.
    for (const auto& c : std::vector<Case>{{Page(1, 101, ""), "pageSize"},
                                           {Page(-1, 10, ""), "page"},
                                           {Page(1, 10, std::string(51, 'a')), "keyword"}}) {
        auto got = ctl_->List(c.req);
        ASSERT_FALSE(got) << c.field;
        auto errs = FieldErrors(got.error());
        ASSERT_EQ(errs.size(), 1u) << got.error().Text();
        EXPECT_EQ(errs[0].Field, c.field);
    }
}

TEST_P(MemberControllerTest, OnlyTheListCountsBillsAndAGoneLevelReadsAsZero) {
    s_.LogIn(1);
    const uint64_t id = Created(NewMember("13800000001"));
    // One paid bill tells the two answers apart: the list counts 1, while Get leaves the count at
    // 0.
    testing::InsertPaidBill(*s_.tdb.db, id, 500, 500, std::chrono::system_clock::now());
    auto page = ctl_->List({});
    ASSERT_TRUE(page && page->List.size() == 1u);
    EXPECT_EQ(page->List[0].ConsumeCount, 1);
    auto one = ctl_->Get(id);
    ASSERT_TRUE(one) << one.error().Text();
    EXPECT_EQ(one->ConsumeCount, 0);
    EXPECT_EQ(one->Level.ID, level_);

    // Written by SQL to point the member at a level that is not there. Get must still succeed,
    // keeping 9999 as the member's level id while the level itself reads as id 0 with an empty
    // name.
    ASSERT_TRUE(s_.tdb.db->Exec("UPDATE `members` SET `level_id` = ? WHERE `id` = ?", {uint64_t{9999}, id}));
    auto orphan = ctl_->Get(id);
    ASSERT_TRUE(orphan) << orphan.error().Text();
    EXPECT_EQ(orphan->LevelID, 9999u);
    EXPECT_EQ(orphan->Level.ID, 0u);
    EXPECT_EQ(orphan->Level.Name, "");
}

TEST_P(MemberControllerTest, CreateChecksWhatWasTypedThenTrims) {
    s_.LogIn(1);
    struct Case {
        const char* what;
        MemberCreateRequest req;
        Fields want;
    };
    // Every case starts from a request that would pass and changes one field, so the single error
    // belongs to that change. The phone can repeat because a refused create stores nothing.
    auto with = [this](auto change) {
        MemberCreateRequest r = NewMember("13800000001");
        change(r);
        return r;
    };
    const std::string phoneRule = "手机号格式不正确（必须为11位数字且以1开头）";
    // The nickname case fixes the order of the steps: 50 letters and a blank are 51 characters,
    // refused although trimming would leave 50. The birthday is in a leap year, which still has no
    // 30 February.
    const std::vector<Case> cases = {
        {"unknown gender", with([](auto& r) { r.Gender = model::Gender("other"); }), {{"gender", ""}}},
        {"no such day", with([](auto& r) { r.Birthday = "2024-02-30"; }), {{"birthday", ""}}},
        {"ten digits", with([](auto& r) { r.Phone = "1380000000"; }), {{"phone", phoneRule}}},
        {"begins with 2", with([](auto& r) { r.Phone = "23800000000"; }), {{"phone", phoneRule}}},
        {"no level", with([](auto& r) { r.LevelID = 0; }), {{"levelId", ""}}},
        {"50 characters and a blank", with([](auto& r) { r.Nickname = std::string(50, 'n') + " "; }),
         {{"nickname", ""}}},
        {"remark too long", with([](auto& r) { r.Remark = std::string(256, 'r'); }), {{"remark", ""}}},
    };
    for (const auto& c : cases) {
        auto got = ctl_->Create(c.req);
        ASSERT_FALSE(got) << c.what;
        auto errs = FieldErrors(got.error());
        // An ASSERT, because errs[0] is read next.
        ASSERT_EQ(errs.size(), c.want.size()) << c.what << ": " << got.error().Text();
        EXPECT_EQ(errs[0].Field, c.want[0].Field) << c.what;
        // An empty message in the table means that only the field is compared.
        if (!c.want[0].Message.empty()) {
            EXPECT_EQ(errs[0].Message, c.want[0].Message) << c.what;
        }
    }
    // None of the refused requests left a row, which also keeps the phone free for the create
    // below.
    EXPECT_EQ(testing::CountRows(*s_.tdb.db, "members"), 0);

    // A cashier rather than account 1, so the stored creator checked at the end can only match if
    // it came from this session.
    const uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    s_.LogIn(cashier);
    auto made = ctl_->Create(with([](auto& r) {
        r.Nickname = " 张三 ";
        r.WechatID = " wx_zs\t";
        r.Remark = " 老顾客 ";
        r.Birthday = "1990-05-01";
        r.Gender = model::Gender("female");
    }));
    ASSERT_TRUE(made) << made.error().Text();
    EXPECT_EQ(made->Nickname, "张三");
    EXPECT_EQ(made->WechatID, "wx_zs");
    EXPECT_EQ(made->Remark, "老顾客");
    EXPECT_EQ(made->Birthday, "1990-05-01");
    EXPECT_EQ(made->Gender, "female");
    EXPECT_EQ(made->Level.ID, level_);
    // Without a bill the time of the last purchase is absent, not a zero date.
    EXPECT_FALSE(made->LastConsumeAt.has_value());
    EXPECT_EQ(testing::StoredMember(*s_.tdb.db, made->ID).AdminID, cashier);
}

TEST_P(MemberControllerTest, ChangesTrimAndReachTheStoredMember) {
    s_.LogIn(1);
    const uint64_t id = Created(NewMember("13800000001"));
    // Nickname and WeChat id are sent with blanks around them and must be stored without; the
    // phone changes in its last digit.
    ASSERT_TRUE(ctl_->UpdateProfile({id, " 李四 ", "13800000009", " wx9 ", model::Gender("male"), "2000-01-31"}));
    ASSERT_TRUE(ctl_->UpdateRemark({id, "  常来  "}));
    auto levels = repository::NewMemberLevelRepository(s_.tdb.db, base::SystemClock())->List();
    ASSERT_TRUE(levels && !levels->empty());
    // The member was created with the first level, so moving to the last one shows whenever the
    // list holds more than one.
    ASSERT_TRUE(ctl_->UpdateLevel({id, levels->back().ID}));
    // Read back once after all three changes, so a change that overwrote another's field would
    // show here.
    auto got = ctl_->Get(id);
    ASSERT_TRUE(got) << got.error().Text();
    EXPECT_EQ(got->Nickname, "李四");
    EXPECT_EQ(got->Phone, "13800000009");
    EXPECT_EQ(got->WechatID, "wx9");
    EXPECT_EQ(got->Birthday, "2000-01-31");
    EXPECT_EQ(got->Remark, "常来");
    EXPECT_EQ(got->LevelID, levels->back().ID);

    // The other fields pass, so the list must hold exactly one error, the one for the id.
    EXPECT_EQ(FieldErrors(ctl_->UpdateProfile({0, "", "13800000009", "", model::Gender(""), ""})), (Fields{{"id", "会员为必填字段"}}));
    EXPECT_EQ(FieldErrors(ctl_->UpdateRemark({id, std::string(256, 'r')})).at(0).Field, "remark");
    EXPECT_EQ(FieldErrors(ctl_->UpdateLevel({id, 0})).at(0).Field, "levelId");
    // This request passes the rules; the error comes from the service, which finds no member with
    // that id.
    EXPECT_TRUE(ctl_->UpdateRemark({id + 100, "x"}).error().Is(service::ErrMemberNotFound));
}

TEST_P(MemberControllerTest, MemberIDsAreCheckedBeforeAnythingIsRead) {
    s_.LogIn(1);
    // An id that was valid once, to set beside 0: the controller refuses 0 itself, while this one
    // gets as far as the service.
    const uint64_t gone = Created(NewMember("13800000001"));
    testing::DeleteMember(*s_.tdb.db, gone);
    // Functions rather than finished results, because each call is made twice, with 0 and with the
    // deleted id.
    const std::vector<std::pair<const char*, std::function<Status(uint64_t)>>> calls = {
        {"Get", [this](uint64_t id) { return AsStatus(ctl_->Get(id)); }},
        {"RecordCounts", [this](uint64_t id) { return AsStatus(ctl_->RecordCounts(id)); }},
        {"Delete", [this](uint64_t id) { return ctl_->Delete(id); }},
        {"OpenDetailWindow", [this](uint64_t id) { return ctl_->OpenDetailWindow(id); }},
        {"OpenEditWindow", [this](uint64_t id) { return ctl_->OpenEditWindow(id); }},
        {"OpenCardsWindow", [this](uint64_t id) { return ctl_->OpenCardsWindow(id); }},
    };
    for (const auto& [name, call] : calls) {
        auto zero = call(0);
        ASSERT_FALSE(zero) << name;
        EXPECT_TRUE(zero.error().Is(ErrMemberIDRequired)) << name << ": " << zero.error().Text();
        auto deleted = call(gone);
        ASSERT_FALSE(deleted) << name;
        EXPECT_TRUE(deleted.error().Is(service::ErrMemberNotFound)) << name << ": " << deleted.error().Text();
    }
    // Both bad ids must stop the window methods before a request is made.
    EXPECT_TRUE(windows_->requests.empty());
}

TEST_P(MemberControllerTest, DeleteKeepsAMemberWithBalance) {
    s_.LogIn(1);
    // A balance of 1 is already enough to keep the member.
    const uint64_t rich = testing::InsertMemberWithBalance(*s_.tdb.db, "13800000001", 1);
    EXPECT_TRUE(ctl_->Delete(rich).error().Is(service::ErrMemberHasBalance));
    const uint64_t empty = Created(NewMember("13800000002"));
    ASSERT_TRUE(ctl_->Delete(empty));
    EXPECT_TRUE(ctl_->Get(empty).error().Is(service::ErrMemberNotFound));
}

TEST_P(MemberControllerTest, RecordCountsAskTheFiveCountersInOrderAndStopAtTheFirstFailure) {
    s_.LogIn(1);
    const uint64_t id = Created(NewMember("13800000001"));
    std::vector<std::string> asked;
    // Makes a counter that notes its name, checks which member it is asked about and gives a fixed
    // answer. The inner lambda copies `name` and `answer`, which end with this call, but refers to
    // `asked`, which outlives the counters.
    auto counter = [&asked, id](std::string name, Result<int64_t> answer) -> MemberRecordCounters::Count {
        return [&asked, id, name, answer](uint64_t member) -> Result<int64_t> {
            EXPECT_EQ(member, id);
            asked.push_back(name);
            return answer;
        };
    };
    // Five different answers, so two counters in the wrong places would show in the response.
    // `asked` shows the order in which they ran.
    auto ok = Make({counter("bills", 1), counter("recharges", 2), counter("withdrawals", 3), counter("trades", 4),
                    counter("points", 5)})
                  ->RecordCounts(id);
    ASSERT_TRUE(ok) << ok.error().Text();
    EXPECT_EQ(*ok, (MemberRecordCountsResponse{1, 2, 3, 4, 5}));
    EXPECT_EQ(asked, (std::vector<std::string>{"bills", "recharges", "withdrawals", "trades", "points"}));

    asked.clear();
    const Error broken = Error::New("提现记录读取失败");
    // The third counter fails: the two before it are asked, the two after it are not, and the 1
    // and 2 already counted are not returned as a partial answer.
    auto failed = Make({counter("bills", 1), counter("recharges", 2), counter("withdrawals", Fail(broken)),
                        counter("trades", 4), counter("points", 5)})
                      ->RecordCounts(id);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().Is(broken));
    EXPECT_EQ(asked, (std::vector<std::string>{"bills", "recharges", "withdrawals"}));
}

TEST_P(MemberControllerTest, MemberWindowsOneAMemberWithItsNameInTheTitle) {
    s_.LogIn(1);
    MemberCreateRequest named = NewMember("13800000001");
    named.Nickname = "张三";
    const uint64_t zs = Created(named);
    // No nickname, so this member's titles must come without the " · " and what follows it.
    const uint64_t nameless = Created(NewMember("13800000002"));
    const std::string a = std::to_string(zs), b = std::to_string(nameless);

    ASSERT_TRUE(ctl_->OpenDetailWindow(zs));
    ASSERT_TRUE(ctl_->OpenDetailWindow(nameless));
    ASSERT_TRUE(ctl_->OpenEditWindow(zs));
    ASSERT_TRUE(ctl_->OpenCardsWindow(zs));
    ASSERT_TRUE(ctl_->ShowEditWindow(nameless, Present::Yes));
    ASSERT_TRUE(ctl_->ShowDetailWindow(zs, Present::Yes));
    ASSERT_TRUE(ctl_->OpenCreateWindow(" 13800 "));
    MemberCreatePrefill phone;
    phone.Phone = "13800000009";
    ASSERT_TRUE(ctl_->ShowCreateWindow(Present::Yes, phone, ReopenForm::Keep));

    // Builds the expected request with the same PopupRequest the controller uses, so the
    // comparison covers the values handed to it, not what it makes of them.
    auto req = [](std::string kind, std::string route, std::string title, WindowSize size, std::string key,
                  bool present, std::string reuse = "") {
        WindowRequest r = PopupRequest(std::move(kind), std::move(route), std::move(title), size, std::move(key));
        r.ReuseEvent = std::move(reuse);
        r.Present = present;
        // Qualified because plain `Fields` is this file's name for a list of field errors.
        return testing::Fields(r);
    };
    const WindowSize big{900, 700, 720, 640}, form{520, 520, 480, 480};
    const std::vector want = {
        req("member-detail-" + a, "/member-detail/" + a, "会员详情 · 张三", big, "member-detail", false),
        req("member-detail-" + b, "/member-detail/" + b, "会员详情", big, "member-detail", false),
        req("member-edit-" + a, "/member-edit/" + a, "编辑会员 · 张三", form, "member-edit", false),
        req("member-cards-" + a, "/member-cards/" + a, "会员卡包 · 张三", big, "member-cards", false),
        req("member-edit-" + b, "/member-edit/" + b, "编辑会员", form, "member-edit", true),
        req("member-detail-" + a, "/member-detail/" + a, "会员详情 · 张三", big, "member-detail", true),
        req("member-create", "/member-create?prefill=13800", "新增会员", form, "member-create", false,
            "member-create-reopen"),
        // An open window asked for again keeps what the operator typed.
        req("member-create", "/member-create?phone=13800000009", "新增会员", form, "member-create", true),
    };
    // The sizes are asserted first, since the loop reads both lists with the same index.
    ASSERT_EQ(windows_->requests.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(testing::Fields(windows_->requests[i]), want[i]) << i;
}

TEST_P(MemberControllerTest, WindowsWaitForTheApplicationAndIgnoreThePoolsOutcome) {
    s_.LogIn(1);
    const uint64_t id = Created(NewMember("13800000001"));
    // The fake now opens nothing, yet the call succeeds: the controller does not pass on the
    // opener's outcome.
    windows_->opens = false;
    EXPECT_TRUE(ctl_->OpenDetailWindow(id));
    // With the application not ready the refusal comes before the opener is asked, so these calls
    // record no request.
    windows_->ready = false;
    EXPECT_TRUE(ctl_->OpenDetailWindow(id).error().Is(ErrAppNotReady));
    EXPECT_TRUE(ctl_->OpenCreateWindow("").error().Is(ErrAppNotReady));
    // The member is looked up before the application is asked about.
    EXPECT_TRUE(ctl_->OpenEditWindow(id + 100).error().Is(service::ErrMemberNotFound));
    // The one request is from the first call, made while the application was ready.
    EXPECT_EQ(windows_->requests.size(), 1u);
}

TEST_P(MemberControllerTest, TheProgramsDetailOpenerBringsTheWindowToTheFront) {
    s_.LogIn(1);
    const uint64_t id = Created(NewMember("13800000001"));
    // The opener gets a function, so it reads `ctl_` when a window is asked for, not when the
    // opener is made.
    auto opener = NewMemberDetailOpener([this]() -> Result<std::shared_ptr<MemberController>> { return ctl_; });
    ASSERT_TRUE(opener->OpenDetailWindow(id));
    ASSERT_EQ(windows_->requests.size(), 1u);
    EXPECT_EQ(windows_->requests[0].Route, "/member-detail/" + std::to_string(id));
    // The bound OpenDetailWindow would ask for the same route with Present false; this is where
    // the opener differs.
    EXPECT_TRUE(windows_->requests[0].Present);
}

TL_INSTANTIATE_FOR_ENGINES(MemberControllerTest);

TEST(MemberCreateRoute, SetFieldsInAlphabeticalOrder) {
    struct Case {
        MemberCreatePrefill in;
        std::string route;
    };
    // Blank strings and level 0 count as not set, as the second case shows. In the last one the
    // blanks around the phone are cut but the one inside the nickname stays, as "+", and the "&"
    // and "=" in the remark are escaped so that they do not split the query.
    const std::vector<Case> cases = {
        {{}, "/member-create"},
        {{" ", "\t", std::nullopt, "", 0, "  ", ""}, "/member-create"},
        {{"", "", std::nullopt, "", 0, "", "13800"}, "/member-create?prefill=13800"},
        // The gender's own default, given, is still a suggestion.
        {{"", "", model::Gender(model::Gender::kSecret), "", 0, "", ""}, "/member-create?gender=secret"},
        {{" 13800000001 ", "张 三", model::Gender("male"), "1990-05-01", 3, "a&b=c", "x"},
         "/member-create?birthday=1990-05-01&gender=male&levelId=3&nickname=%E5%BC%A0+%E4%B8%89&phone=13800000001"
         "&prefill=x&remark=a%26b%3Dc"},
    };
    for (const auto& c : cases) EXPECT_EQ(memberCreateRoute(c.in), c.route);
}

}  // namespace
}  // namespace tellam::controller
