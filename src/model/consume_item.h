/*
 * Declares a catalogue item with its two prices, display settings and pinyin search keys, along
 * with the layout and JSON conversions that carry them.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/record_layout.h"

namespace tellam::model {

// 销售目录中的消费项目（服务或商品），有散客价与会员价。
struct ConsumeItem {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    // Unix seconds, 0 while the item is live; a plain number so that it can take part in the
    // unique key.
    uint64_t DeletedAt = 0;
    std::string Name;
    int64_t NormalPrice = 0;
    int64_t MemberPrice = 0;
    int64_t Sort = 0;
    bool Enabled = true;
    std::string ColorKey;
    std::string Remark;
    std::string NamePinyin;
    std::string NameInitial;

    static const RecordLayout<ConsumeItem>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const ConsumeItem& r);
void from_json(const nlohmann::json& j, ConsumeItem& r);

}  // namespace tellam::model
