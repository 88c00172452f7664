#include "service/store/store_service.h"

#include "infra/uploads/uploads.h"
#include "platform/fs/read_file.h"

namespace tellam::service {

using model::Store;

namespace {

// The picture, or the empty optional when the file is empty or too large;
// anything but a regular file, and any error, is a failure to read it.
Result<std::optional<std::string>> ReadLogoFile(const std::filesystem::path& path) {
    auto data = platform::fs::ReadFileBounded(path, kMaxLogoBytes);
    if (!data) {
        if (data.error().Is(platform::fs::ErrFileTooLarge)) return std::optional<std::string>();
        if (data.error().Is(platform::fs::ErrNotAFile)) return Fail(ErrLogoRead);
        return Fail(Error::WithCause(ErrLogoRead.Text(), data.error()));
    }
    if (data->empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::move(*data));
}

}  // namespace

std::optional<std::string_view> LogoExtension(std::string_view b) {
    using namespace std::string_view_literals;
    if (b.starts_with("\x89PNG\r\n\x1A\n"sv)) return ".png";
    if (b.starts_with("\xFF\xD8\xFF"sv)) return ".jpg";
    if (b.starts_with("GIF87a"sv) || b.starts_with("GIF89a"sv)) return ".gif";
    // "RIFF", four bytes of length, then "WEBPVP".
    if (b.size() >= 14 && b.starts_with("RIFF"sv) && b.substr(8, 6) == "WEBPVP"sv) return ".webp";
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

StoreResponse StoreProfile(const Store& s) {
    return StoreResponse{s.ID,      s.CreatedAt, s.UpdatedAt, s.Name, s.Logo.empty() ? "" : "/uploads/" + s.Logo,
                         s.Address, s.Phone,     s.Remark};
}

Result<StoreResponse> StoreService::Profile() const { return StoreProfile(TL_TRY(Get())); }

Result<StoreResponse> StoreService::Update(const StoreUpdateInput& in) const {
    TL_TRY(Get());
    TL_CHECK(repo_->Update(in));
    return Profile();
}

Result<StoreResponse> StoreService::UpdateLogo(const std::filesystem::path& path) const {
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
    return Profile();
}

std::shared_ptr<StoreService> NewStoreService(std::shared_ptr<repository::StoreRepository> repo, LogoFiles files) {
    return std::make_shared<StoreService>(std::move(repo), std::move(files));
}

}  // namespace tellam::service
