/*
 * Runs the store controller on each test engine, with a scripted file dialog in place of the
 * system's. The stack supplies the session, the validator and a record of sent events; a test logs
 * in, calls the controller and then looks at the answer, the events and the stored file. Order
 * matters within a test, because scripted answers are used up and recorded events add up. The last
 * test calls through the service table and so covers the JSON forms as well.
 */
#include "controller/store/store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/validation_error.h"
#include "platform/shell/service_table.h"
#include "testing/controller_stack.h"

namespace tellam::controller {
namespace {

using namespace std::string_literals;
using testing::Engine;

// Answers each dialog with the next scripted outcome and records its options.
class ScriptedDialogs : public FileDialogs {
public:
    // Used up from the front, one for each dialog opened. With none left the prompt answers with
    // an error, so an unplanned dialog does not go unnoticed.
    std::vector<Result<std::string>> answers;
    std::vector<OpenFileOptions> shown;

    std::unique_ptr<SingleFilePrompt> OpenFile(const OpenFileOptions& options) override {
        shown.push_back(options);
        struct Prompt : SingleFilePrompt {
            Result<std::string> answer;
            explicit Prompt(Result<std::string> a) : answer(std::move(a)) {}
            Result<std::string> PromptForSingleSelection() override { return answer; }
        };
        Result<std::string> next = answers.empty() ? Result<std::string>(Fail("no answer scripted")) : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return std::make_unique<Prompt>(std::move(next));
    }
};

class StoreControllerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // The controller stays null when the engine could not be opened.
        if (!s_.Open(GetParam())) return;
        ctl_ = NewStore({s_.stores, s_.guard, s_.validator, s_.events, dialogs_});
    }

    std::string Picture(const std::string& name, const std::string& bytes) {
        auto p = src_.path() / name;
        // Binary mode matters on Windows, where text mode would rewrite the line feeds inside a
        // PNG signature.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    testing::ControllerStack s_;
    testing::TempDir src_;
    std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<StoreController> ctl_;
};

TEST_P(StoreControllerTest, CashiersReadButDoNotWrite) {
    EXPECT_TRUE(ctl_->GetStore().error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_TRUE(ctl_->UpdateStore({}).error().Is(infra::session::ErrNotLoggedIn));

    s_.LogIn(s_.AddAccount("cashier1", "cashier"));
    auto got = ctl_->GetStore();
    ASSERT_TRUE(got) << got.error().Text();
    EXPECT_EQ(nlohmann::json(*got)["logoUrl"], "");
    EXPECT_TRUE(ctl_->UpdateStore({std::string(101, 'n'), "", "", ""}).error().Is(ErrManagerOnly))
        << "refused before validation";
    EXPECT_TRUE(ctl_->UploadLogo().error().Is(ErrManagerOnly));
    // Nothing recorded means that the cashier was turned away before a dialog was even created.
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_P(StoreControllerTest, UpdateValidatesTrimsAndAnnounces) {
    s_.LogIn(1);
    auto bad = ctl_->UpdateStore({std::string(101, 'n'), "", "", ""});
    ASSERT_FALSE(bad);
    const auto* v = bad.error().As<base::ValidationError>();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->Errors.size(), 1u);
    // Errors name the field as the page's JSON does, not as the C++ member is spelled.
    EXPECT_EQ(v->Errors[0].Field, "name");
    EXPECT_TRUE(s_.Emitted("store-changed").empty());

    auto ok = ctl_->UpdateStore({"  小店 ", "", " 0571 ", ""});
    ASSERT_TRUE(ok) << ok.error().Text();
    EXPECT_EQ(ok->Name, "小店");
    EXPECT_EQ(ok->Phone, "0571");
    ASSERT_EQ(s_.Emitted("store-changed").size(), 1u);
    EXPECT_EQ(s_.Emitted("store-changed")[0].data, true);
}

TEST_P(StoreControllerTest, LogoUploadThroughTheDialog) {
    s_.LogIn(1);
    // In order: the dialog's cancel error, an empty path, a real failure and a picked file. That
    // file is called shop.jpg but starts with a PNG signature, and it ends up as logo.png, so the
    // stored extension does not follow the picked name.
    dialogs_->answers = {Fail("cancelled by user"), ""s, Fail("对话框打不开"),
                         Picture("shop.jpg", "\x89PNG\r\n\x1A\n"s + "body")};

    // The first two answers both count as no choice, which is a success without a value.
    for (int quiet = 0; quiet < 2; ++quiet) {
        auto cancelled = ctl_->UploadLogo();
        ASSERT_TRUE(cancelled) << cancelled.error().Text();
        EXPECT_FALSE(cancelled->has_value());
    }
    EXPECT_EQ(ctl_->UploadLogo().error().Text(), "对话框打不开");
    EXPECT_TRUE(s_.Emitted("store-changed").empty());

    auto done = ctl_->UploadLogo();
    ASSERT_TRUE(done) << done.error().Text();
    ASSERT_TRUE(done->has_value());
    EXPECT_EQ((*done)->LogoURL, "/uploads/logo.png");
    EXPECT_TRUE(std::filesystem::exists(s_.data.data_dir() / "uploads" / "logo.png"));
    // Four dialogs were opened but one event was sent, for the one upload that stored a file.
    EXPECT_EQ(s_.Emitted("store-changed").size(), 1u);

    const auto& opts = dialogs_->shown.front();
    EXPECT_EQ(opts.Title, "选择门店 Logo");
    ASSERT_EQ(opts.Filters.size(), 1u);
    EXPECT_EQ(opts.Filters[0].Pattern, "*.png;*.jpg;*.jpeg;*.webp;*.gif");
    EXPECT_TRUE(opts.CanCreateDirectories);
    EXPECT_FALSE(opts.CanChooseDirectories);
}

TEST_P(StoreControllerTest, BoundAsTheStoreServiceOfThePages) {
    platform::shell::ServiceTable table;
    ASSERT_TRUE(table.Bind(BindStore(ctl_)));
    auto call = [&](std::string_view method, nlohmann::json args) {
        return table.Call("Store", method, args, {}, [](const platform::shell::PanicInfo&) {});
    };
    s_.LogIn(1);
    auto got = call("GetStore", nlohmann::json::array());
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ((*got)["id"], 1);
    // The braces build an array holding one object, that is, one argument for the method. The
    // fields left out do not make the request invalid.
    auto saved = call("UpdateStore", {{{"name", "新店"}}});
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ((*saved)["name"], "新店");

    dialogs_->answers = {Fail("cancelled by user")};
    auto cancelled = call("UploadLogo", nlohmann::json::array());
    ASSERT_TRUE(cancelled) << cancelled.error().message;
    // An empty optional reaches the page as JSON null, which is how it tells a cancelled dialog
    // from a changed store.
    EXPECT_TRUE(cancelled->is_null());
}

TL_INSTANTIATE_FOR_ENGINES(StoreControllerTest);

}  // namespace
}  // namespace tellam::controller
