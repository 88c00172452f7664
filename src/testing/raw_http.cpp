/*
 * Speaks HTTP/1.x over a plain socket, sending bytes untouched and parsing answers by hand. Read()
 * takes a head and then its body out of buf_, which More() refills from the socket; bytes past the
 * answer stay there for the next Read(). One deadline covers the whole answer, however many pieces
 * it comes in. closed_ is set once recv() reports the end or an error, and stays set.
 */
#include "testing/raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace tellam::testing {

using namespace std::chrono;

std::string Answer::Header(std::string_view name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

RawClient::RawClient(int port, const char* from) {
    fd_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    // The local port is left at 0, so the system picks one and only the source address is fixed.
    // If the bind fails, Connected() stays false.
    if (::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    connected_ = ::connect(fd_.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

int RawClient::LocalPort() const {
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (::getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&local), &len) != 0) return 0;
    return ntohs(local.sin_port);
}

bool RawClient::Send(std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL makes a closed peer show up as an error here instead of a SIGPIPE that
        // would end the test program. A send may take only part of the data, hence the loop.
        ssize_t n = ::send(fd_.Get(), data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool RawClient::Readable(milliseconds wait) {
    if (!buf_.empty() || closed_) return true;
    pollfd p{fd_.Get(), POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(wait.count())) == 1;
}

std::size_t RawClient::Sip(std::size_t max, milliseconds wait) {
    if (closed_) return 0;
    pollfd p{fd_.Get(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) != 1) return 0;
    // The bytes are read into a scratch buffer and dropped; only their number is returned.
    std::string b(max, '\0');
    ssize_t n = ::recv(fd_.Get(), b.data(), b.size(), 0);
    if (n <= 0) {
        closed_ = true;
        return 0;
    }
    return static_cast<std::size_t>(n);
}

bool RawClient::More(steady_clock::time_point deadline) {
    if (closed_) return false;
    auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
    pollfd p{fd_.Get(), POLLIN, 0};
    // The time left is checked first because poll() takes a negative timeout as waiting forever.
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
    char b[65536];
    ssize_t n = ::recv(fd_.Get(), b, sizeof b, 0);
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    buf_.append(b, static_cast<std::size_t>(n));
    return true;
}

std::optional<Answer> RawClient::Read(bool head_request, milliseconds wait) {
    const auto deadline = steady_clock::now() + wait;
    std::size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos) {
        if (!More(deadline)) return std::nullopt;
    }
    Answer a;
    const std::string head = buf_.substr(0, end);
    buf_.erase(0, end + 4);
    if (head.size() < 12 || !head.starts_with("HTTP/1.")) return std::nullopt;
    // In "HTTP/1.1 200 OK" the status is the three characters from index 9, which is why a head
    // under 12 characters is refused above.
    a.status = std::stoi(head.substr(9, 3));
    for (std::size_t pos = head.find("\r\n"); pos != std::string::npos;) {
        const std::size_t next = head.find("\r\n", pos + 2);
        const std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
        const auto colon = line.find(':');
        std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        a.headers.emplace(line.substr(0, colon), std::move(value));
        pos = next;
    }
    // These answers carry no body whatever their headers say. A 1xx is returned by itself, and the
    // next Read() gets the answer that follows it.
    if (head_request || a.status < 200 || a.status == 204 || a.status == 304) return a;
    if (a.Count("Content-Length")) {
        const std::size_t len = std::stoul(a.Header("Content-Length"));
        while (buf_.size() < len) {
            if (!More(deadline)) return std::nullopt;
        }
        a.body = buf_.substr(0, len);
        buf_.erase(0, len);
    } else if (a.Count("Transfer-Encoding")) {
        for (;;) {
            std::size_t nl;
            while ((nl = buf_.find("\r\n")) == std::string::npos) {
                if (!More(deadline)) return std::nullopt;
            }
            const std::size_t size = std::stoul(buf_.substr(0, nl), nullptr, 16);
            // The chunk "5\r\nhello\r\n" has nl = 1 and size = 5, so 1 + 2 + 5 + 2 = 10 bytes must
            // be buffered before it is cut out.
            while (buf_.size() < nl + 2 + size + 2) {
                if (!More(deadline)) return std::nullopt;
            }
            a.body += buf_.substr(nl + 2, size);
            buf_.erase(0, nl + 2 + size + 2);
            if (size == 0) break;
        }
    } else {
        // With neither header the body runs until the connection ends or the deadline passes.
        while (More(deadline)) {
        }
        a.body = std::move(buf_);
        buf_.clear();
    }
    return a;
}

bool RawClient::ClosedWithin(milliseconds wait) {
    const auto deadline = steady_clock::now() + wait;
    while (!closed_ && steady_clock::now() < deadline) {
        pollfd p{fd_.Get(), POLLIN, 0};
        // Polling in steps of 100 ms lets the loop look at the deadline again. Data that arrives
        // meanwhile is discarded, as only the end of the connection counts.
        if (::poll(&p, 1, 100) != 1) continue;
        char b[4096];
        if (::recv(fd_.Get(), b, sizeof b, 0) <= 0) closed_ = true;
    }
    return closed_;
}

}  // namespace tellam::testing
