/*
 * Pins the exact window name and message for each kind of window and for the main window's pages.
 * One table pairs a request with the expected texts, and a single loop runs every row through
 * WindowOutcome, so the main page rows also cover the hand-over to MainPageOutcome. A change of
 * wording in the code has to be made here too.
 */
#include "service/connector/window_outcome.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/main_page_requests.h"

namespace tellam::service {
namespace {

namespace cn = infra::connector;
using cn::WindowKind;

using testing::CreateForm;
using testing::MainPage;

TEST(WindowOutcome, NamesTheWindowAndTellsTheUserWhatToDo) {
    struct Case {
        cn::WindowRequest req;
        std::string window;
        std::string message;
    };
    // Leaving out the member keeps the id at 0, which asks for the text without a preselected
    // member.
    auto kind = [](WindowKind k, uint64_t member = 0) {
        cn::WindowRequest r;
        r.Kind = k;
        r.MemberID = member;
        return r;
    };
    // Wraps a page request the way a caller sends it. An empty one, main({}), stands for the main
    // window with no page named.
    auto main = [](cn::MainPageRequest p) {
        cn::WindowRequest r;
        r.Kind = WindowKind::MainPage;
        r.MainPage = std::move(p);
        return r;
    };
    cn::WindowRequest prefilled = kind(WindowKind::MemberCreate);
    // One filled field is enough for the prefill to count as present, which selects the longer
    // text.
    prefilled.CreatePrefill.Prefill = "13800";
    cn::MainPageRequest packWithValues = CreateForm("packs", "充 500 送 60");
    // The amount is set to show that it does not appear in the message: the expected text stays
    // the general one.
    packWithValues.RechargeAmtCents = 50000;
    // The shared ending of both form messages. It is a std::string because two string literals
    // cannot be joined with +.
    const std::string formNote = "已按请求预填已知内容，请核对后保存。（若表单此前已打开，原有内容保持不变，本次预填不会覆盖。）";
    // Kinds whose text depends on the member appear twice, with id 3 and without. The value 99
    // matches no kind and reaches the fallback, and "nope" does the same for a page and for a
    // settings tab.
    const Case cases[] = {
        {kind(WindowKind::Pos, 3), "收银台", "已打开收银台窗口并预选该会员，请选择项目并结账。"},
        {kind(WindowKind::Pos), "收银台", "已打开收银台窗口，请选择项目并结账。"},
        {kind(WindowKind::Recharge, 3), "会员充值", "已打开会员充值窗口并预选该会员，请输入金额并确认。"},
        {kind(WindowKind::Recharge), "会员充值", "已打开会员充值窗口，请选择会员并填写金额。"},
        {kind(WindowKind::Withdrawal, 3), "会员提现", "已打开会员提现窗口并预选该会员，请填写金额并确认。"},
        {kind(WindowKind::Withdrawal), "会员提现", "已打开会员提现窗口，请选择会员并填写金额。"},
        {kind(WindowKind::BillDetail), "账单详情", "已打开账单详情窗口，请在窗口中查看。"},
        {kind(WindowKind::MemberEdit, 3), "编辑会员资料", "已打开编辑会员资料窗口，请核对后保存。"},
        {kind(WindowKind::MemberDetail, 3), "会员详情", "已打开会员详情窗口，请在窗口中查看。"},
        {kind(WindowKind::MemberCreate), "新增会员", "已打开新增会员窗口，请填写资料并保存。"},
        {prefilled, "新增会员",
         "已打开新增会员窗口并预填已知资料，请核对、补全后保存。（若窗口此前已打开，原有内容保持不变，本次预填不会覆盖。）"},
        {kind(WindowKind::TimesCardOpen, 3), "计次卡开卡", "已打开计次卡开卡窗口并预选该会员，请选择卡种并确认。"},
        {kind(WindowKind::TimesCardDetail), "计次卡详情", "已打开计次卡详情窗口，请在窗口中查看。"},
        {kind(WindowKind::TimedServiceDetail), "计时服务详情", "已打开计时服务详情窗口，请在窗口中查看。"},
        {kind(static_cast<WindowKind>(99)), "窗口", "已打开窗口。"},
        {main({}), "主界面", "已打开主界面。"},
        {main(MainPage("nope")), "主界面", "已打开主界面。"},
        {main(MainPage("settings")), "系统设置", "已打开系统设置，请在窗口中查看。"},
        {main(MainPage("settings", "nope")), "系统设置", "已打开系统设置，请在窗口中查看。"},
        {main(MainPage("settings", "connector")), "系统设置",
         "已打开系统设置并切换到「外部接入」中的「AI 连接器」，请在窗口中查看。"},
        {main(MainPage("settings", "store")), "系统设置", "已打开系统设置并切换到「门店信息」，请在窗口中查看。"},
        {main(CreateForm("items")), "新增消费项目", "已打开「消费项目」页面并弹出「新增消费项目」表单，" + formNote},
        {main(packWithValues), "新增充值套餐", "已打开「充值套餐」页面并弹出「新增充值套餐」表单，" + formNote},
        {main(MainPage("packs")), "充值套餐", "已打开「充值套餐」页面，请在窗口中查看。"},
        {main(MainPage("employeeLevels")), "职级管理", "已打开「职级管理」页面，请在窗口中查看。"},
    };
    for (const Case& c : cases) {
        const cn::WindowResult got = WindowOutcome(c.req);
        // Several rows share a window name, so the message is printed to tell which row failed.
        EXPECT_EQ(got.Window, c.window) << c.message;
        EXPECT_EQ(got.Message, c.message);
    }
}

}  // namespace
}  // namespace tellam::service
