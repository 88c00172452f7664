#include "controller/file_prompt.h"

namespace tellam::controller {

Result<FileChoice> PromptSingleFile(SingleFilePrompt& prompt) {
    auto path = prompt.PromptForSingleSelection();
    if (!path) {
        if (path.error().Text() == "cancelled by user") return FileChoice{{}, true};
        return Fail(path.error());
    }
    if (path->empty()) return FileChoice{{}, true};
    return FileChoice{std::move(*path), false};
}

}  // namespace tellam::controller
