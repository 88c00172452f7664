/*
 * Checks the recording backend's line file: what is written, with which permissions, and what
 * happens when it cannot be opened.
 */
#include "platform/tts/recording_backend.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/fs/atomic_file.h"
#include "testing/temp_dir.h"

namespace tellam::platform::tts {
namespace {

// A headless run's record: one line a spoken text, readable by its owner only.
TEST(RecordingBackend, WritesEachSpokenTextAsOneLine) {
    testing::TempDir dir;
    Recording::Settings s;
    s.lineFile = dir.path() / "spoken.txt";
    auto recording = std::make_shared<Recording>(s);
    std::vector<std::string> warnings;
    auto backend = NewRecordingBackend(recording, [&](std::string_view msg, const nlohmann::ordered_json&) {
        warnings.emplace_back(msg);
    });
    ASSERT_TRUE(backend->Speak("收款成功，99.9 元", {}));
    // With a speaking time of zero the text's end is the moment Speak ran, so the first check in
    // WaitDone succeeds.
    EXPECT_TRUE(backend->WaitDone(std::chrono::milliseconds(0))) << "no speaking time: done at once";
    // An empty text succeeds but leaves no line, which is why the file holds two lines after three
    // calls.
    ASSERT_TRUE(backend->Speak("", {}));
    ASSERT_TRUE(backend->Speak("充值成功，200 元", {3, 50, "sit/yue"}));
    EXPECT_EQ(fs::ReadFile(s.lineFile).value_or(""), "收款成功，99.9 元\n充值成功，200 元\n");
    struct stat st {};
    ASSERT_EQ(::stat(s.lineFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(backend->ActiveVoice(), "sit/yue");
    EXPECT_TRUE(warnings.empty());

    // A record that cannot be written is a warning; the text still counts as spoken.
    Recording::Settings gone;
    // The directory "missing" is not created, so opening the file for append fails.
    gone.lineFile = dir.path() / "missing" / "spoken.txt";
    auto second = std::make_shared<Recording>(gone);
    // The backend is a temporary that ends with this statement; `second` keeps the recording alive
    // for the checks below.
    ASSERT_TRUE(NewRecordingBackend(second, [&](std::string_view msg, const nlohmann::ordered_json&) {
                    warnings.emplace_back(msg);
                })->Speak("一", {}));
    EXPECT_EQ(warnings, (std::vector<std::string>{"写入语音播报记录失败"}));
    EXPECT_EQ(second->Texts(), (std::vector<std::string>{"一"}));
}

}  // namespace
}  // namespace tellam::platform::tts
