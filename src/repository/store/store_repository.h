#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "infra/validator/schema.h"
#include "model/store.h"
#include "platform/sql/db.h"

namespace tellam::repository {

// The four texts of the profile, as the store tab saves them.
struct StoreUpdate {
    std::string Name;
    std::string Address;
    std::string Phone;
    std::string Remark;

    static constexpr auto Schema() {
        using R = StoreUpdate;
        namespace v = infra::validator;
        return v::Record<R>("StoreUpdateRequest",
                            v::Field("Name", &R::Name, "name", "omitempty,max=100", "名称"),
                            v::Field("Address", &R::Address, "address", "omitempty,max=255", "地址"),
                            v::Field("Phone", &R::Phone, "phone", "omitempty,max=20", "联系电话"),
                            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

// The single store row, id 1, seeded with the schema. Nothing here creates
// or deletes rows.
class StoreRepository {
public:
    // `clock` stamps the updates and must outlive the repository.
    explicit StoreRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    // Row 1, or nullopt when it is missing (a damaged database).
    [[nodiscard]] Result<std::optional<model::Store>> Get() const;
    // Writes all four texts, so an empty one clears the stored value.
    [[nodiscard]] Status Update(const StoreUpdate& u) const;
    [[nodiscard]] Status UpdateLogo(std::string_view fileName) const;

private:
    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<StoreRepository> NewStoreRepository(std::shared_ptr<platform::sql::DB> db,
                                                    const base::Clock& clock);

}  // namespace tellam::repository
