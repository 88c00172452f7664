#include "controller/provide.h"

#include <gtest/gtest.h>

#include "controller/openers.h"
#include "platform/shell/headless/headless_backend.h"

namespace tellam::controller {
namespace {

namespace shell = platform::shell;
using nlohmann::json;

struct GreetRequest {
    std::string Name;
    int64_t Times = 0;

    static constexpr auto Schema() {
        using R = GreetRequest;
        return vd::Record<R>("GreetRequest", vd::Field("Name", &R::Name, "name", "required", "姓名"),
                             vd::Field("Times", &R::Times, "times", "omitempty,min=1", "次数"));
    }
};

struct Greeter {
    Result<std::string> Greet(const GreetRequest& req) const {
        if (req.Name == "坏人") return Fail("不欢迎");
        std::string out;
        for (int64_t i = 0; i < std::max<int64_t>(req.Times, 1); ++i) out += "你好，" + req.Name;
        return out;
    }
    Status Delete(uint64_t id) const { return id == 0 ? Fail("ID不能为空") : Ok(); }
    Result<std::optional<int>> Maybe(bool give) const { return give ? std::optional<int>(5) : std::nullopt; }
    Status ServiceStartup() const { return Ok(); }
    Status ServiceShutdown() const { return Ok(); }
};

shell::BoundService BoundGreeter() {
    auto g = std::make_shared<Greeter>();
    shell::BoundService s("Greeter");
    BindMethod(s, g, "Greet", &Greeter::Greet);
    BindMethod(s, g, "Delete", &Greeter::Delete);
    BindMethod(s, g, "Maybe", &Greeter::Maybe);
    BindHooks(s, g);
    return s;
}

std::expected<json, shell::CallError> Call(const shell::BoundService& s, std::string_view method, json args) {
    const shell::Method* m = s.Find(method);
    if (m == nullptr) return std::unexpected(shell::CallError::ReferenceError(std::string(method)));
    return m->handler({}, args);
}

TEST(BindMethod, DecodesArgumentsAndEncodesResults) {
    auto s = BoundGreeter();
    struct Case {
        const char* method;
        json args;
        json result;  // null with an error kind below
        const char* errorKind;
        const char* errorText;
    } cases[] = {
        {"Greet", json::array({{{"name", "小王"}, {"times", 2}}}), "你好，小王你好，小王", nullptr, nullptr},
        {"Greet", json::array({{{"name", "坏人"}}}), nullptr, "RuntimeError", "不欢迎"},
        {"Greet", json::array({{{"name", 7}}}), nullptr, "TypeError", nullptr},
        {"Greet", json::array({"小王"}), nullptr, "TypeError", nullptr},
        {"Delete", json::array({3}), nullptr, nullptr, nullptr},
        {"Delete", json::array({0}), nullptr, "RuntimeError", "ID不能为空"},
        {"Delete", json::array({-3}), nullptr, "TypeError", nullptr},
        {"Delete", json::array({2.5}), nullptr, "TypeError", nullptr},
        {"Delete", json::array({"3"}), nullptr, "TypeError", nullptr},
        {"Maybe", json::array({true}), 5, nullptr, nullptr},
        {"Maybe", json::array({false}), nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        auto r = Call(s, c.method, c.args);
        SCOPED_TRACE(std::string(c.method) + " " + c.args.dump());
        if (c.errorKind == nullptr) {
            ASSERT_TRUE(r) << r.error().message;
            EXPECT_EQ(*r, c.result);
            continue;
        }
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, c.errorKind);
        if (c.errorText != nullptr) {
            EXPECT_EQ(r.error().message, c.errorText);
        }
        if (r.error().kind == "TypeError") {
            EXPECT_NE(r.error().message.find("Greeter."), std::string::npos);
        }
    }
}

TEST(BindMethod, TheShellsHooksAreNoMethods) {
    auto s = BoundGreeter();
    EXPECT_EQ(s.Find("ServiceStartup"), nullptr);
    EXPECT_EQ(s.Find("ServiceShutdown"), nullptr);
    EXPECT_TRUE(s.Startup());
    EXPECT_TRUE(s.Shutdown());
    EXPECT_EQ(s.Methods().size(), 3u);
}

TEST(BoundServices, AdminAndStoreOfferEveryPublicMethodButTheHooks) {
    auto admin = BoundAdmin(std::shared_ptr<Admin>());
    EXPECT_EQ(admin.Name(), "Admin");
    EXPECT_EQ(admin.Methods().size(), 18u);
    for (const char* m : {"GetLoginBootstrap", "Login", "Logout", "ResetPassword", "IssueMobileLoginTicket"}) {
        EXPECT_NE(admin.Find(m), nullptr) << m;
    }
    EXPECT_EQ(admin.Find("ServiceStartup"), nullptr);
    EXPECT_TRUE(admin.Startup());
    auto store = BoundStore(std::shared_ptr<Store>());
    EXPECT_EQ(store.Name(), "Store");
    EXPECT_EQ(store.Methods().size(), 3u);
    EXPECT_FALSE(store.Startup());
}

class ScriptedPrompt final : public SingleFilePrompt {
public:
    explicit ScriptedPrompt(Result<std::string> answer) : answer_(std::move(answer)) {}
    Result<std::string> PromptForSingleSelection() override { return answer_; }

private:
    Result<std::string> answer_;
};

TEST(PromptSingleFile, CancelsQuietlyAndPassesOtherFailuresOn) {
    struct Case {
        Result<std::string> answer;
        std::string path;
        bool cancelled;
        const char* error;
    } cases[] = {
        {std::string("/tmp/a.xlsx"), "/tmp/a.xlsx", false, nullptr},
        {std::string(), "", true, nullptr},
        {Fail(shell::ErrDialogCancelled), "", true, nullptr},
        {Fail("cancelled by user"), "", true, nullptr},
        {Fail("Cancelled by user"), "", false, "Cancelled by user"},
        {Fail("对话框打不开"), "", false, "对话框打不开"},
    };
    for (auto& c : cases) {
        ScriptedPrompt prompt(c.answer);
        auto got = PromptSingleFile(prompt);
        if (c.error != nullptr) {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().Text(), c.error);
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(got->Path, c.path);
        EXPECT_EQ(got->Cancelled, c.cancelled);
    }
}

TEST(ShellFileDialogs, ShowTheShellsDialogOnceTheApplicationExists) {
    ShellFileDialogs dialogs;
    OpenFileOptions opts{"选择店铺 Logo", {{"图片文件", "*.png; *.jpg"}}};
    EXPECT_FALSE(dialogs.OpenFile(opts)->PromptForSingleSelection());

    auto backend = std::make_unique<shell::headless::HeadlessBackend>();
    auto* fake = backend.get();
    shell::AppOptions ao;
    ao.handle_signals = false;
    auto app = shell::NewApp(std::move(ao), std::move(backend));
    ASSERT_TRUE(app);
    dialogs.Attach(*app);
    fake->DialogsFake().QueueFileAnswer(std::string("/home/shop/logo.png"));
    auto path = dialogs.OpenFile(opts)->PromptForSingleSelection();
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, "/home/shop/logo.png");
    auto requests = fake->DialogsFake().Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& shown = std::get<shell::OpenFileOptions>(requests[0]);
    EXPECT_EQ(shown.title, "选择店铺 Logo");
    ASSERT_EQ(shown.filters.size(), 1u);
    EXPECT_EQ(shown.filters[0].patterns, (std::vector<std::string>{"*.png", "*.jpg"}));
    // Nothing scripted: the operator closes the dialog.
    auto cancelled = PromptSingleFile(*dialogs.OpenFile(opts));
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancelled->Cancelled);
}

TEST(Openers, AreasNotInThisBuildAnswerThatTheyAreNotOpenYet) {
    Openers o = UnavailableOpeners();
    auto member = o.member->OpenDetailWindow(3);
    auto card = o.timesCard->OpenDetailWindow(4);
    auto update = o.update->OpenUpdateWindow();
    for (const Status* st : {&member, &card, &update}) {
        ASSERT_FALSE(*st);
        EXPECT_NE(st->error().Text().find("尚未开放"), std::string::npos) << st->error().Text();
    }
}

}  // namespace
}  // namespace tellam::controller
