#include "infra/connector/tools.h"

#include "infra/connector/window_tools.h"

namespace tellam::infra::connector {

std::vector<Tool> Tools() {
    // FIXME: the query and window tools are not in this build yet; each
    // joins here as one declaration (tool.h).
    return {
        // 26-30: the windows.
        OpenMemberWindowTool(),
        OpenCashierWindowTool(),
        OpenRecordWindowTool(),
        OpenMemberCreateTool(),
        OpenMainPageTool(),
    };
}

}  // namespace tellam::infra::connector
