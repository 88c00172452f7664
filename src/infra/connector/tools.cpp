#include "infra/connector/tools.h"

namespace tellam::infra::connector {

std::vector<Tool> Tools() {
    // FIXME: the query and window tools are not in this build yet; each
    // joins here as one declaration (tool.h).
    return {};
}

}  // namespace tellam::infra::connector
