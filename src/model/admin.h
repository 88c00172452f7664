#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/enums.h"
#include "model/record_layout.h"

namespace tellam::model {

// 操作员账号。1 号账号是内置超级管理员，由建表种子写入。
struct Admin {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    std::optional<TimePoint> DeletedAt;
    std::string Username;
    std::string Password;
    std::string Nickname;
    std::string Phone;
    std::string Email;
    model::Role Role;
    model::AdminStatus Status;
    int64_t Sort = 0;
    std::optional<TimePoint> LastLoginAt;
    std::string LastLoginIP;
    std::string Remark;
    bool MustChangePassword = false;
    bool FirstPasswordPrompted = false;
    bool CanViewMemberContact = false;
    std::optional<uint64_t> AdminID;
    // SHA-256 of the token that lets the session file of this account's
    // last desktop login restore it; empty: no file restores it.
    std::string SessionTokenHash;

    // Account 1 is the built-in super account.
    bool IsSuper() const { return ID == 1; }

    static const RecordLayout<Admin>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const Admin& r);
void from_json(const nlohmann::json& j, Admin& r);

}  // namespace tellam::model
