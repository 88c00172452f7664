#include "infra/connector/tools.h"

#include "infra/connector/ledger_tools.h"

namespace tellam::infra::connector {

std::vector<Tool> Tools() {
    // FIXME: the query and window tools are not in this build yet; each
    // joins here as one declaration (tool.h).
    return {
        ListMemberBillsTool(),      // 7
        ListMemberRechargesTool(),  // 8
        ListMemberTradesTool(),     // 9
        ListBillsTool(),            // 17
        ListRechargesTool(),        // 18
        ListTradesTool(),           // 19
        ListWithdrawalsTool(),      // 20
    };
}

}  // namespace tellam::infra::connector
