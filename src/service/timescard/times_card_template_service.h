#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "model/enums.h"
#include "model/times_card_template.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/timescard/times_card_template_repository.h"
#include "service/timescard/times_card_template_records.h"
#include "service/timed/reorder_check.h"

namespace tellam::service {

inline const Error ErrTimesCardTemplateNotFound = Error::New("计次卡卡种不存在或已删除");
inline const Error ErrTimesCardTemplateNameRequired = Error::New("卡种名称不能为空");
inline const Error ErrTimesCardTemplateNameTaken = Error::New("已存在同名计次卡卡种");
inline const Error ErrTimesCardTemplateInvalid = Error::New("计次卡卡种配置无效");
inline const Error ErrTimesCardTemplateIDRequired = Error::New("计次卡卡种ID不能为空");
inline const Error ErrTimesCardTemplateIDRepeated = Error::New("计次卡卡种ID重复");

// The count card templates: names unique among live templates and stored
// trimmed, the card settings every opened card must pass, covered items that
// are live and on when the template is saved, reorders checked before
// anything is written.
class TimesCardTemplateService {
public:
    TimesCardTemplateService(std::shared_ptr<repository::TimesCardTemplateRepository> templates,
                             std::shared_ptr<repository::ConsumeItemRepository> items)
        : templates_(std::move(templates)), items_(std::move(items)) {}

    [[nodiscard]] Result<TimesCardTemplateListResponse> List(const TimesCardTemplateListRequest& q) const;
    [[nodiscard]] Result<TimesCardTemplateResponse> GetByID(uint64_t id) const;
    // The new template with its ids and items.
    [[nodiscard]] Result<model::TimesCardTemplate> Create(const TimesCardTemplateSaveRequest& in) const;
    // The request's sort is not used: the place changes through Reorder.
    [[nodiscard]] Status Update(uint64_t id, const TimesCardTemplateSaveRequest& in) const;
    [[nodiscard]] Status Reorder(const std::vector<uint64_t>& ids) const;
    [[nodiscard]] Status SetEnabled(uint64_t id, bool enabled) const;
    [[nodiscard]] Status Delete(uint64_t id) const;

private:
    // The template `in` describes, with its items resolved from the
    // catalogue; checked in the order name, card settings, items.
    [[nodiscard]] Result<model::TimesCardTemplate> buildTemplate(const TimesCardTemplateSaveRequest& in) const;
    [[nodiscard]] Status ensureNameAvailable(const std::string& name) const;
    // Each template with the catalogue's view of its items, read in one query.
    [[nodiscard]] Result<std::vector<TimesCardTemplateResponse>> attachItemStatuses(
        std::vector<model::TimesCardTemplate> templates) const;
    [[nodiscard]] Result<model::TimesCardTemplate> Find(uint64_t id) const;

    std::shared_ptr<repository::TimesCardTemplateRepository> templates_;
    std::shared_ptr<repository::ConsumeItemRepository> items_;
};

std::shared_ptr<TimesCardTemplateService> NewTimesCardTemplateService(
    std::shared_ptr<repository::TimesCardTemplateRepository> templates,
    std::shared_ptr<repository::ConsumeItemRepository> items);

}  // namespace tellam::service
