#include "controller/file_prompt.h"

namespace tellam::controller {

namespace {

class NoSaveDialog final : public SingleFilePrompt {
public:
    Result<std::string> PromptForSingleSelection() override { return Fail("无法打开保存文件对话框"); }
};

}  // namespace

std::unique_ptr<SingleFilePrompt> FileDialogs::SaveFile(const SaveFileOptions&) {
    return std::make_unique<NoSaveDialog>();
}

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
