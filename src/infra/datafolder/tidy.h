#pragma once

#include <filesystem>

#include "infra/logger/logger.h"

namespace tellam::infra::datafolder {

// What a start does to the data folder before anything works in it:
// - the folder and everything below it become the program's account's alone
//   (group and others lose their bits: folders 0700, files 0600 or less),
//   since the data file, the session and the uploads are personal and the
//   database key is the same in every installation;
// - temporary files of atomic writes ("config.yaml.tmp-<digits>"), which a
//   kill during a save leaves behind, are removed. The single instance is
//   claimed before this runs, so none of them belongs to a live write.
// Each kind of change is logged once with the paths it touched; a failure is
// a warning and never stops the start. A missing folder is left missing.
void Tidy(const std::filesystem::path& dir, const logger::Logger& log);

}  // namespace tellam::infra::datafolder
