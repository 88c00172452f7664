#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/enums.h"
#include "model/timed_service_template.h"
#include "repository/timed/timed_service_table_repository.h"
#include "repository/timed/timed_service_template_repository.h"
#include "service/timed/reorder_check.h"
#include "service/timed/timed_tables_records.h"

namespace tellam::service {

inline const Error ErrTimedServiceTemplateNotFound = Error::New("计费方案不存在或已删除");
inline const Error ErrTimedServiceTemplateNameRequired = Error::New("方案名称不能为空");
inline const Error ErrTimedServiceTemplateNameTaken = Error::New("已存在同名计费方案");
inline const Error ErrTimedServiceTemplateIDRequired = Error::New("计费方案ID不能为空");
inline const Error ErrTimedServiceTemplateIDRepeated = Error::New("计费方案ID重复");

// The billing templates: names unique among live templates and stored
// trimmed, parameters within the limits every stored service keeps, a
// default table that is live when the template is saved, new templates
// last and reorders checked before anything is written.
class TimedServiceTemplateService {
public:
    TimedServiceTemplateService(std::shared_ptr<repository::TimedServiceTemplateRepository> templates,
                                std::shared_ptr<repository::TimedServiceTableRepository> tables)
        : templates_(std::move(templates)), tables_(std::move(tables)) {}

    [[nodiscard]] Result<TimedServiceTemplateListResponse> List(const TimedNamedListRequest& q) const;
    [[nodiscard]] Result<TimedServiceTemplateResponse> GetByID(uint64_t id) const;
    // The new template with its id and place.
    [[nodiscard]] Result<model::TimedServiceTemplate> Create(const TimedServiceTemplateSaveRequest& in) const;
    [[nodiscard]] Status Update(uint64_t id, const TimedServiceTemplateSaveRequest& in) const;
    [[nodiscard]] Status Reorder(const std::vector<uint64_t>& ids) const;
    [[nodiscard]] Status Delete(uint64_t id) const;

private:
    // The columns of a template made from `in`, checked in the order name,
    // parameters, default table.
    [[nodiscard]] Result<repository::TimedServiceTemplateUpdate> Build(
        const TimedServiceTemplateSaveRequest& in) const;
    [[nodiscard]] Status EnsureNameFree(const std::string& name) const;
    // The live template; ErrTimedServiceTemplateNotFound when missing or deleted.
    [[nodiscard]] Result<model::TimedServiceTemplate> Find(uint64_t id) const;

    std::shared_ptr<repository::TimedServiceTemplateRepository> templates_;
    std::shared_ptr<repository::TimedServiceTableRepository> tables_;
};

std::shared_ptr<TimedServiceTemplateService> NewTimedServiceTemplateService(
    std::shared_ptr<repository::TimedServiceTemplateRepository> templates,
    std::shared_ptr<repository::TimedServiceTableRepository> tables);

}  // namespace tellam::service
