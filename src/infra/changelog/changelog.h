#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/text_enum.h"
#include "infra/validator/schema.h"

// The program's own release notes: a JSON document built into the program,
// decoded strictly, checked and sorted newest first.
namespace tellam::infra::changelog {

// What a release note is about: a new feature, an improvement or a fix.
struct ChangelogCategory : base::TextEnum<ChangelogCategory> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kNew = "new", kImprove = "improve", kFix = "fix";
    static constexpr std::array kValues{kNew, kImprove, kFix};
    static constexpr std::string_view kDefault = "";
};

struct Item {
    ChangelogCategory Category;
    std::string Text;

    bool operator==(const Item&) const = default;

    static constexpr auto Schema() {
        using R = Item;
        namespace v = validator;
        return v::Record<R>("ChangelogItem", v::Field("Category", &R::Category, "category"),
                            v::Field("Text", &R::Text, "text"));
    }
};

struct Entry {
    std::string Version;
    std::string Date;
    std::vector<Item> Items;

    bool operator==(const Entry&) const = default;

    static constexpr auto Schema() {
        using R = Entry;
        namespace v = validator;
        return v::Record<R>("ChangelogEntry", v::Field("Version", &R::Version, "version"),
                            v::Field("Date", &R::Date, "date"), v::Field("Items", &R::Items, "items"));
    }
};

// The entries of `bytes` (the first JSON value in it), newest first; fails on
// unknown keys anywhere, a schema other than 1, or an entry that breaks the
// rules of validateEntries.
[[nodiscard]] Result<std::vector<Entry>> Parse(std::string_view bytes);

// Fails unless an entry has exactly `version`.
[[nodiscard]] Status ValidateForVersion(const std::vector<Entry>& entries, std::string_view version);

// Numeric comparison of two valid "x.y.z" versions: -1, 0 or 1.
int compareVersion(std::string_view a, std::string_view b);

// The rules every entry must meet, in file order; the first failure.
[[nodiscard]] Status validateEntries(const std::vector<Entry>& entries);

}  // namespace tellam::infra::changelog
