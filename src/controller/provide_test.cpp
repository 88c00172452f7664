/*
 * Checks two helpers the bound services rely on: ProvideService, which builds a controller on
 * demand and binds it, and PromptSingleFile, which sorts a dialog's answer into a path, a cancel
 * or an error. Both run without a window, on a small controller and a prompt with a fixed answer.
 */
#include "controller/provide.h"

#include <gtest/gtest.h>

#include "controller/file_prompt.h"
#include "controller/openers.h"
#include "platform/shell/dialogs.h"

namespace tellam::controller {
namespace {

namespace shell = platform::shell;

struct Counter {
    int value = 0;
    Result<int> Next() const { return value + 1; }
};

// The lambda holds the shared pointer, so the controller lives as long as the bound method does.
shell::BoundService BindCounter(std::shared_ptr<Counter> c) {
    shell::BoundService s("Counter");
    s.Bind("Next", [c](const shell::CallContext&) { return c->value + 1; });
    s.OnStartup([] { return Ok(); });
    return s;
}

TEST(ProvideService, SharesTheControllerAndBindsItOnDemand) {
    int built = 0;
    std::shared_ptr<Counter> shared;
    // ProvideService calls build on each provide() and remembers nothing, so the sharing has to be
    // done here, through `shared`.
    auto build = [&]() -> Result<std::shared_ptr<Counter>> {
        if (!shared) {
            ++built;
            shared = std::make_shared<Counter>();
        }
        return shared;
    };
    ServiceProvider p = ProvideService<Counter>("Counter", build, BindCounter);
    EXPECT_TRUE(p.Present());
    EXPECT_EQ(built, 0);  // nothing is built before the group is needed
    auto bound = p.provide();
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->Name(), "Counter");
    EXPECT_NE(bound->Find("Next"), nullptr);
    EXPECT_TRUE(bound->Startup());
    // A second call after provide() stands for another user of the controller: it gets the same
    // object, and the count stays at 1.
    ASSERT_TRUE(build());
    EXPECT_EQ(built, 1);

    // When the build fails, bind is not run and the error's text comes out unchanged.
    ServiceProvider failing = ProvideService<Counter>(
        "Counter", []() -> Result<std::shared_ptr<Counter>> { return Fail("数据库打不开"); }, BindCounter);
    auto err = failing.provide();
    ASSERT_FALSE(err);
    EXPECT_EQ(err.error().Text(), "数据库打不开");
    EXPECT_FALSE(AbsentService("Member").Present());
}

class ScriptedPrompt final : public SingleFilePrompt {
public:
    explicit ScriptedPrompt(Result<std::string> answer) : answer_(std::move(answer)) {}
    Result<std::string> PromptForSingleSelection() override { return answer_; }

private:
    Result<std::string> answer_;
};

TEST(PromptSingleFile, CancelsQuietlyAndPassesOtherFailuresOn) {
    // A null error means that a result is expected. An empty path, the shell's own cancel error
    // and the exact text "cancelled by user" all count as a cancel. The match is case-sensitive,
    // so the same text with a capital C stays an error.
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
            // A failed result has no value, so the checks of path and cancel below must be
            // skipped.
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(got->Path, c.path);
        EXPECT_EQ(got->Cancelled, c.cancelled);
    }
}

}  // namespace
}  // namespace tellam::controller
