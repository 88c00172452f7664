#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "model/store.h"
#include "repository/store/store_repository.h"
#include "service/store/store_records.h"

namespace tellam::service {

inline const Error ErrStoreNotFound = Error::New("门店信息不存在");
inline const Error ErrLogoRead = Error::New("读取所选图片失败");
inline const Error ErrLogoInvalid = Error::New("Logo 仅支持 png/jpg/webp/gif 图片，且不超过 5MB");

// The largest logo accepted, inclusive.
inline constexpr uint64_t kMaxLogoBytes = 5 * 1024 * 1024;

using StoreUpdateInput = repository::StoreUpdate;

// The picture type a logo's leading bytes show (PNG, JPEG, WebP or GIF
// signatures), as the extension its file gets: ".png", ".jpg", ".webp",
// ".gif"; nullopt for anything else.
std::optional<std::string_view> LogoExtension(std::string_view leadingBytes);

// Where logo files go. The uploads folder in the program; tests put them
// elsewhere or make a step fail.
struct LogoFiles {
    std::function<Result<std::string>(std::string_view name, std::string_view data)> save;
    std::function<Status(std::string_view name)> remove;
};

// LogoFiles over the uploads folder of the data folder.
LogoFiles UploadsLogoFiles();

// The shop's one profile and its logo.
class StoreService {
public:
    StoreService(std::shared_ptr<repository::StoreRepository> repo, LogoFiles files)
        : repo_(std::move(repo)), files_(std::move(files)) {}

    [[nodiscard]] Result<model::Store> Get() const;
    [[nodiscard]] Result<StoreResponse> Profile() const;
    // Writes all four texts and returns the fresh profile.
    [[nodiscard]] Result<StoreResponse> Update(const StoreUpdateInput& in) const;
    // Stores the picture at `path` as the shop's logo "logo.<ext>" and returns
    // the fresh profile. The old logo file is removed only once the profile
    // names the new one; on any failure the profile still names a logo file
    // that exists.
    [[nodiscard]] Result<StoreResponse> UpdateLogo(const std::filesystem::path& path) const;

private:
    std::shared_ptr<repository::StoreRepository> repo_;
    LogoFiles files_;
};

std::shared_ptr<StoreService> NewStoreService(std::shared_ptr<repository::StoreRepository> repo,
                                              LogoFiles files = UploadsLogoFiles());

}  // namespace tellam::service
