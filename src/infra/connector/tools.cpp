#include "infra/connector/tools.h"

#include "infra/connector/cards_tools.h"
#include "infra/connector/ledger_tools.h"
#include "infra/connector/member_tools.h"

namespace tellam::infra::connector {

std::vector<Tool> Tools() {
    // FIXME: the query and window tools are not in this build yet; each
    // joins here as one declaration (tool.h).
    return {
        SearchMembersTool(),               // 2
        GetMemberTool(),                   // 3
        ListMemberLevelsTool(),            // 4
        ListMemberCardsTool(),             // 6
        ListMemberBillsTool(),             // 7
        ListMemberRechargesTool(),         // 8
        ListMemberTradesTool(),            // 9
        GetMemberStatsTool(),              // 11
        ListExpiringCardsTool(),           // 12
        ListLowRemainingTimesCardsTool(),  // 13
        ListBillsTool(),                   // 17
        ListRechargesTool(),               // 18
        ListTradesTool(),                  // 19
        ListWithdrawalsTool(),             // 20
        ListCardTemplatesTool(),           // 23
    };
}

}  // namespace tellam::infra::connector
