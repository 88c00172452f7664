/*
 * Checks the request reader through its public calls on plain strings. One table holds requests
 * that must be refused, with their status; another holds bodies that must come out the same in
 * either framing when they arrive one byte at a time. The last test follows a connection over two
 * requests and looks at what the reader says about reuse, waiting clients and leftover bytes.
 */
#include "platform/http/request_reader.h"

#include <string>

#include <gtest/gtest.h>

namespace tellam::platform::http {
namespace {

using Progress = RequestReader::Progress;

// Caps this small let a case pass them with a few dozen bytes.
RequestLimits Small() { return {.maxHead = 256, .maxBody = 64}; }

// The sizes sit just past the caps. In the case of adding chunks, two of hexadecimal 20 bring
// exactly 64 bytes, which is still allowed, and the size line of 1 is what gets refused.
TEST(RequestReaderTest, RefusesWhatBreaksALimitOrTheFraming) {
    // Hexadecimal 41 is 65, one byte more than the body cap.
    const std::string big_chunk = "41\r\n" + std::string(65, 'x') + "\r\n0\r\n\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    } cases[] = {
        {"head past its cap, end unseen", "GET / HTTP/1.1\r\nHost: a\r\nX: " + std::string(300, 'a'), 431},
        {"many short header lines", "GET / HTTP/1.1\r\nHost: a\r\n" + [] {
             std::string s;
             // These lines come to 310 bytes: ten of 7 and thirty of 8. Each is short, so only a
             // cap on the head as a whole can refuse them.
             for (int i = 0; i < 40; ++i) s += "X" + std::to_string(i) + ": v\r\n";
             return s;
         }() + "\r\n", 431},
        {"declared length past the cap", "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 65\r\n\r\n", 413},
        {"one chunk past the cap", "POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n" + big_chunk, 413},
        {"chunks that add up past the cap",
         "POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n20\r\n" + std::string(32, 'x') +
             "\r\n20\r\n" + std::string(32, 'x') + "\r\n1\r\n", 413},
        {"a chunk size of many digits", "POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n00000000000000001ffffffffffffffff\r\n", 413},
        {"a chunk size that is not hex", "POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"chunk data not ended by CRLF", "POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n", 400},
        {"both framings", "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"differing lengths", "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", 400},
        {"a length that is not a number", "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: -1\r\n\r\n", 400},
        {"another transfer coding", "POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 501},
        {"a compressed body", "POST / HTTP/1.1\r\nHost: a\r\nContent-Encoding: gzip\r\nContent-Length: 1\r\n\r\nx", 415},
        {"a folded header", "GET / HTTP/1.1\r\nHost: a\r\nX: a\r\n b\r\n\r\n", 400},
        {"a space before the colon", "GET / HTTP/1.1\r\nHost: a\r\nX : a\r\n\r\n", 400},
        {"no host", "GET / HTTP/1.1\r\n\r\n", 400},
        {"a target that is not a path", "GET http://a/ HTTP/1.1\r\nHost: a\r\n\r\n", 400},
        {"another protocol version", "GET / HTTP/2.0\r\nHost: a\r\n\r\n", 505},
        {"an unknown expectation", "POST / HTTP/1.1\r\nHost: a\r\nExpect: magic\r\nContent-Length: 1\r\n\r\n", 417},
    };
    for (const auto& c : cases) {
        // A refusal is final for a reader, so each case gets a new one.
        RequestReader r(Small());
        std::string in = c.bytes;
        EXPECT_EQ(r.Feed(in), Progress::Refused) << c.name;
        EXPECT_EQ(r.RefusalStatus(), c.status) << c.name;
        EXPECT_FALSE(r.KeepAlive()) << c.name;
    }
}

TEST(RequestReaderTest, ReadsBodiesOfEitherFramingByteByByte) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string body;
    } cases[] = {
        {"length", "POST /a?b=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello", "hello"},
        {"chunks with extensions and trailers",
         "POST /a?b=1 HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: Chunked\r\n\r\n3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\nT: v\r\n\r\n",
         "hello"},
        {"bare line feeds", "POST /a?b=1 HTTP/1.1\nHost: h\nTransfer-Encoding: chunked\n\n5\nhello\n0\n\n", "hello"},
    };
    for (const auto& c : cases) {
        RequestReader r(Small());
        std::string in;
        Progress p = Progress::NeedMore;
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            // Checked before a byte is added, this makes the test fail if the reader completes or
            // refuses anywhere before the last byte.
            ASSERT_EQ(p, Progress::NeedMore) << c.name << " at byte " << i;
            in.push_back(c.bytes[i]);
            p = r.Feed(in);
        }
        ASSERT_EQ(p, Progress::Complete) << c.name;
        // An empty buffer shows that the final line end was consumed too, and would not be
        // mistaken for the start of another request.
        EXPECT_TRUE(in.empty()) << c.name;
        auto req = r.Take();
        EXPECT_EQ(req.method, "POST");
        EXPECT_EQ(req.path, "/a");
        EXPECT_EQ(req.query, "b=1");
        EXPECT_EQ(req.body, c.body) << c.name;
        EXPECT_FALSE(req.Header("T")) << "trailers are not headers";
    }
}

TEST(RequestReaderTest, LeavesAPipelinedRequestAndKnowsWhenToClose) {
    RequestReader r(Small());
    std::string in =
        "\r\nGET /one HTTP/1.1\r\nHost: h\r\n\r\n"
        "POST /two HTTP/1.1\r\nHost: h\r\nConnection: close\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n";
    // Both requests are in the buffer, the first after a stray CRLF. Feed must stop at the end of
    // the first.
    ASSERT_EQ(r.Feed(in), Progress::Complete);
    EXPECT_TRUE(r.KeepAlive());
    EXPECT_EQ(r.Take().path, "/one");
    // Bytes of the second request are still waiting in `in`, but the reader has not looked at them
    // since Take.
    EXPECT_FALSE(r.Started());

    // The second head is complete and its two body bytes are missing, which is the moment a client
    // with Expect waits for an answer.
    ASSERT_EQ(r.Feed(in), Progress::NeedMore);
    EXPECT_TRUE(r.InBody());
    EXPECT_TRUE(r.WantsContinue());
    r.ContinueSent();
    in += "ok";
    ASSERT_EQ(r.Feed(in), Progress::Complete);
    EXPECT_FALSE(r.KeepAlive());
    EXPECT_EQ(r.Take().body, "ok");

    RequestReader old(Small());
    // HTTP/1.0 needs no Host, and without "keep-alive" its connection ends after the answer.
    std::string v10 = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_EQ(old.Feed(v10), Progress::Complete);
    EXPECT_FALSE(old.KeepAlive());
}

}  // namespace
}  // namespace tellam::platform::http
