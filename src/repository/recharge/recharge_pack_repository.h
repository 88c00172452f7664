#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "infra/validator/schema.h"
#include "model/recharge_pack.h"
#include "platform/sql/db.h"

namespace tellam::repository {

// A page of packs, as the pages ask for one; a page size of 0 or less means
// every pack.
struct RechargePackQuery {
    int64_t Page = 0;      // 0 with a page size: the first page
    int64_t PageSize = 0;  // 0: every pack

    static constexpr auto Schema() {
        using R = RechargePackQuery;
        namespace v = infra::validator;
        return v::Record<R>("RechargePackListRequest",
                            v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"));
    }
};

// The columns an edit of a pack writes; the enabled flag is not among them.
struct RechargePackUpdate {
    std::string Name;
    std::string NamePinyin;
    std::string NameInitial;
    int64_t RechargeAmt = 0;
    int64_t GiftAmt = 0;
    int64_t Sort = 0;
    std::string Remark;
};

struct RechargePackPage {
    std::vector<model::RechargePack> Rows;
    int64_t Total = 0;
};

// The queries over `recharge_packs`. Every read sees live packs only; a
// deleted pack gives up its name.
class RechargePackRepository {
public:
    RechargePackRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    // By sort number, then id.
    [[nodiscard]] Result<RechargePackPage> List(const RechargePackQuery& q) const;
    [[nodiscard]] Result<std::optional<model::RechargePack>> FindByID(uint64_t id) const;
    // In database order; unknown ids are simply absent.
    [[nodiscard]] Result<std::vector<model::RechargePack>> FindByIDs(const std::vector<uint64_t>& ids) const;
    [[nodiscard]] Result<std::optional<model::RechargePack>> FindByName(const std::string& name) const;
    // The new pack is enabled; afterwards `pack` carries its id.
    [[nodiscard]] Status Create(model::RechargePack& pack) const;
    [[nodiscard]] Status Update(uint64_t id, const RechargePackUpdate& u) const;
    [[nodiscard]] Result<std::vector<model::RechargePack>> ListMissingPinyin() const;
    [[nodiscard]] Status UpdatePinyin(uint64_t id, const std::string& pinyin, const std::string& initials) const;
    // Each pack's position in `ids` becomes its sort number, in one transaction.
    [[nodiscard]] Status Reorder(const std::vector<uint64_t>& ids) const;
    [[nodiscard]] Status SetEnabled(uint64_t id, bool enabled) const;
    // Soft delete; the rows changed.
    [[nodiscard]] Result<int64_t> Delete(uint64_t id) const;

private:
    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<RechargePackRepository> NewRechargePackRepository(std::shared_ptr<platform::sql::DB> db,
                                                                  const base::Clock& clock);

}  // namespace tellam::repository
