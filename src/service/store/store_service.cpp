#include "service/store/store_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "infra/uploads/uploads.h"

namespace tellam::service {

using model::Store;

namespace {

// Reads the picture without ever holding more than the limit and one byte:
// the size is taken from the opened file first, and the read is bounded
// besides, in case the file grows meanwhile. The empty optional means the
// file is empty or too large; any error is a failure to read it.
Result<std::optional<std::string>> ReadLogoFile(const std::filesystem::path& path) {
    // O_NONBLOCK: a FIFO chosen in the dialog must not hang the call.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Fail(Error::WithCause(ErrLogoRead.Text(), Error::FromErrno("open", errno)));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Fail(Error::WithCause(ErrLogoRead.Text(), Error::FromErrno("fstat", errno)));
    if (!S_ISREG(st.st_mode)) return Fail(ErrLogoRead);
    if (st.st_size <= 0 || static_cast<uint64_t>(st.st_size) > kMaxLogoBytes) return std::optional<std::string>();

    std::string data(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(Error::WithCause(ErrLogoRead.Text(), Error::FromErrno("read", errno)));
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got == 0 || got > kMaxLogoBytes) return std::optional<std::string>();
    data.resize(got);
    return std::optional<std::string>(std::move(data));
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<std::string_view> LogoExtension(std::string_view b) {
    using namespace std::string_view_literals;
    if (StartsWith(b, "\x89PNG\r\n\x1A\n"sv)) return ".png";
    if (StartsWith(b, "\xFF\xD8\xFF"sv)) return ".jpg";
    if (StartsWith(b, "GIF87a"sv) || StartsWith(b, "GIF89a"sv)) return ".gif";
    // "RIFF", four bytes of length, then "WEBPVP".
    if (b.size() >= 14 && StartsWith(b, "RIFF"sv) && b.substr(8, 6) == "WEBPVP"sv) return ".webp";
    return std::nullopt;
}

LogoFiles UploadsLogoFiles() {
    return LogoFiles{
        [](std::string_view name, std::string_view data) { return infra::uploads::Save(name, data); },
        [](std::string_view name) { return infra::uploads::Remove(name); },
    };
}

Result<Store> StoreService::Get() const {
    auto found = TL_TRY(repo_->Get());
    if (!found) return Fail(ErrStoreNotFound);
    return std::move(*found);
}

Result<Store> StoreService::Update(const StoreUpdateInput& in) const {
    TL_TRY(Get());
    TL_CHECK(repo_->Update(in));
    return Get();
}

Result<Store> StoreService::UpdateLogo(const std::filesystem::path& path) const {
    const Store before = TL_TRY(Get());
    auto data = TL_TRY(ReadLogoFile(path));
    if (!data) return Fail(ErrLogoInvalid);
    auto ext = LogoExtension(*data);
    if (!ext) return Fail(ErrLogoInvalid);

    const std::string name = "logo" + std::string(*ext);
    TL_TRY(files_.save(name, *data));
    // Under the same name the old picture is replaced already and the row
    // stays right whatever happens next.
    const bool newName = before.Logo != name;
    if (auto st = repo_->UpdateLogo(name); !st) {
        // The profile still names the old file, which is still there; the new
        // file under another name would only be left behind.
        if (newName) Ignore(files_.remove(name), "删不掉的新标志文件只是残留，资料仍指向旧文件");
        return Fail(st.error());
    }
    // Only now nothing names the old file any more. Failing to remove it
    // leaves a stray picture, never a broken profile.
    if (newName && !before.Logo.empty()) Ignore(files_.remove(before.Logo), "删不掉的旧标志文件只是残留");
    return Get();
}

std::shared_ptr<StoreService> NewStoreService(std::shared_ptr<repository::StoreRepository> repo, LogoFiles files) {
    return std::make_shared<StoreService>(std::move(repo), std::move(files));
}

}  // namespace tellam::service
