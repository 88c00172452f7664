// Kept apart from the rest of the logger so that code using only the sinks
// and formatting does not pull in the configuration store.
#include "infra/config/config.h"
#include "infra/logger/dropped_failures.h"
#include "infra/logger/logger.h"
#include "infra/logger/logger_config.h"
#include "infra/sysinfo/paths.h"

namespace tellam::infra::logger {

Result<std::shared_ptr<Logger>> New(const config::Config& cfg) {
    Config settings;
    auto tree = cfg.Get(infra::config::keys::Log);
    if (!tree) return Fail(Error::Wrap("解析日志配置失败", tree.error()));
    if (*tree) {
        auto parsed = ParseConfig(**tree);
        if (!parsed) return Fail(Error::Wrap("解析日志配置失败", parsed.error()));
        settings = *parsed;
    }
    auto log = NewWithConfig(settings, sysinfo::LogFile());
    ReportDroppedFailuresTo(log);
    return log;
}

}  // namespace tellam::infra::logger
