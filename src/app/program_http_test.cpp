// The real program's bridge as an HTTP server, driven from outside as a
// careless or hostile local client would: the limits every request is held
// to, and uploaded files served with ranges and HEAD as the protocol has them.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/program_process.h"
#include "testing/raw_http.h"

namespace tellam::app {
namespace {

using namespace std::chrono_literals;
using testing::BridgedProgram;
using testing::RawClient;

int PortOf(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }

std::string Head(BridgedProgram& p, std::string_view line, std::string_view extra = "") {
    return std::string(line) + "\r\nHost: 127.0.0.1:" + std::to_string(PortOf(p.Url())) +
           "\r\nAuthorization: Bearer " + p.Token() + "\r\n" + std::string(extra) + "\r\n";
}

TEST(ProgramHttp, UploadedFilesAnswerRangesAndHeadOnce) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    const auto dir = p.Process().DataDir() / "uploads";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "note.txt") << "0123456789abcde";  // 15 bytes

    struct Case {
        const char* range;
        int status;
        std::string body;
        std::string contentRange;
    } cases[] = {
        {"bytes=5-9", 206, "56789", "bytes 5-9/15"},
        {"bytes=2-", 206, "23456789abcde", "bytes 2-14/15"},
        {"bytes=-4", 206, "bcde", "bytes 11-14/15"},
        {"bytes=10-99", 206, "abcde", "bytes 10-14/15"},
        {"bytes=15-", 416, "", "bytes */15"},
        {"", 200, "0123456789abcde", ""},
    };
    RawClient c(PortOf(p.Url()));
    for (const auto& k : cases) {
        const std::string range = *k.range ? std::string("Range: ") + k.range + "\r\n" : "";
        ASSERT_TRUE(c.Send(Head(p, "GET /uploads/note.txt HTTP/1.1", range)));
        auto a = c.Read();
        ASSERT_TRUE(a) << k.range;
        EXPECT_EQ(a->status, k.status) << k.range;
        if (k.status != 416) {
            EXPECT_EQ(a->body, k.body) << k.range;
        }
        EXPECT_EQ(a->Count("Content-Range"), k.contentRange.empty() ? 0u : 1u) << k.range;
        EXPECT_EQ(a->Header("Content-Range"), k.contentRange) << k.range;
        EXPECT_EQ(a->Count("Content-Length"), 1u) << k.range;
    }

    struct HeadCase {
        const char* range;
        int status;
        const char* length;
    } heads[] = {{"", 200, "15"}, {"Range: bytes=5-9\r\n", 206, "5"}};
    for (const auto& h : heads) {
        ASSERT_TRUE(c.Send(Head(p, "HEAD /uploads/note.txt HTTP/1.1", h.range)));
        auto a = c.Read(/*head_request=*/true);
        ASSERT_TRUE(a) << h.range;
        EXPECT_EQ(a->status, h.status) << h.range;
        EXPECT_EQ(a->Header("Content-Length"), h.length) << h.range;
        EXPECT_EQ(a->Header("Content-Type"), "text/plain; charset=utf-8") << h.range;
    }
    // Nothing of a body followed the HEAD answers: the connection still
    // reads as the next answer.
    ASSERT_TRUE(c.Send(Head(p, "GET /uploads/note.txt HTTP/1.1", "Range: bytes=0-0\r\n")));
    auto next = c.Read();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, "0");
}

TEST(ProgramHttp, AChunkedBodyPastTheCapIsRefusedBeforeItIsRead) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    RawClient c(PortOf(p.Url()));
    ASSERT_TRUE(c.Send(Head(p, "POST /bridge/call HTTP/1.1",
                            "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n")));
    // Whitespace is a valid start of a JSON text, so nothing but the size
    // stops the body. Up to 400 MB as long as the program takes it; its
    // cap is 16 MB.
    const std::string piece(1024 * 1024, ' ');
    const std::string chunk = "100000\r\n" + piece + "\r\n";
    std::size_t sent = 0;
    while (sent < 400u * 1024 * 1024 && !c.Readable(0ms) && c.Send(chunk)) sent += piece.size();
    EXPECT_LT(sent, 64u * 1024 * 1024) << "the program read on past its cap";
    // A peer still sending may be reset before it reads the refusal.
    if (auto a = c.Read()) {
        EXPECT_EQ(a->status, 413);
    }
    EXPECT_TRUE(c.ClosedWithin(20s));

    EXPECT_TRUE(p.Process().Running());
    EXPECT_TRUE(p.Ok("Distribution", "Get").is_object());
}

TEST(ProgramHttp, HalfSentRequestsWithoutATokenDoNotStallCalls) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    const int port = PortOf(p.Url());
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 30; ++i) {
        slow.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(slow.back()->Send("POST /bridge/call HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                      "\r\nX-Slow: "));
    }
    // They keep trickling, each byte well within any per-read time-out,
    // for as long as the calls below take.
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done.load()) {
            for (auto& s : slow) (void)s->Send("x");
            for (int i = 0; i < 10 && !done.load(); ++i) std::this_thread::sleep_for(50ms);
        }
    });
    for (int i = 0; i < 3; ++i) {
        // Each call gives up after 10 s (BridgedProgram::Call).
        EXPECT_TRUE(p.Ok("Distribution", "Get").is_object()) << "call " << i;
    }
    done.store(true);
    trickle.join();
}

}  // namespace
}  // namespace tellam::app
