#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/error.h"

namespace tellam::service {

// What a restore clears besides the desktop login: stores whose entries name
// accounts or records of the replaced data (phone sessions, login tickets,
// kept phone answers). Each registers its Clear under a name the operator
// reads ("手机登录会话").
class RestoreClearList {
public:
    void Register(std::string name, std::function<Status()> clear);

    // Runs every clear, in order of registration, each whatever the others
    // did; the first failure as "数据已恢复，但清除<name>失败: <cause>".
    [[nodiscard]] Status ClearAll() const;

private:
    struct Entry {
        std::string name;
        std::function<Status()> clear;
    };
    mutable std::mutex mu_;
    std::vector<Entry> entries_;
};

}  // namespace tellam::service
