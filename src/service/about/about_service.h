#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "infra/changelog/changelog.h"
#include "infra/logger/logger.h"
#include "service/about/about_records.h"

namespace tellam::service {

// The program, this machine and the release notes as the About page shows
// them, and the folders it lets the operator open.
class AboutService {
public:
    // `changelog`: the release notes as built into the program; decoded here,
    // once. Damaged notes leave the list empty and say why in the log.
    AboutService(std::shared_ptr<infra::logger::Logger> log, std::string_view changelog);

    AboutResponse About() const;

    // The data folder, or empty when the configuration folder is unknown (the
    // program then works in a relative folder that the file manager cannot
    // be pointed at meaningfully).
    std::filesystem::path DataDir() const;
    // The log file's path, whether or not it exists yet; empty when unknown.
    std::filesystem::path LogFile() const;

private:
    std::shared_ptr<infra::logger::Logger> log_;
    std::vector<infra::changelog::Entry> changelog_;
};

// Over the release notes built into the program.
std::shared_ptr<AboutService> NewAboutService(std::shared_ptr<infra::logger::Logger> log);
std::shared_ptr<AboutService> NewAboutService(std::shared_ptr<infra::logger::Logger> log,
                                              std::string_view changelog);

}  // namespace tellam::service
