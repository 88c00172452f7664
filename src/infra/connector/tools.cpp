#include "infra/connector/tools.h"

#include "infra/connector/catalogue_tools.h"
#include "infra/connector/figures_tools.h"
#include "infra/connector/ledger_tools.h"

namespace tellam::infra::connector {

std::vector<Tool> Tools() {
    // FIXME: the member, count card and window tools are not in this build
    // yet; each joins here at its number as one declaration (tool.h).
    return {
        GetSystemInfoTool(),           // 1
        ListMemberBillsTool(),         // 7
        ListMemberRechargesTool(),     // 8
        ListMemberTradesTool(),        // 9
        GetBusinessSummaryTool(),      // 14
        GetItemSalesStatsTool(),       // 15
        GetMemberPeriodSummaryTool(),  // 16
        ListBillsTool(),               // 17
        ListRechargesTool(),           // 18
        ListTradesTool(),              // 19
        ListWithdrawalsTool(),         // 20
        ListConsumeItemsTool(),        // 21
        ListRechargePacksTool(),       // 22
        ListTimedServiceTablesTool(),  // 24
        ListTimedServicesTool(),       // 25
    };
}

}  // namespace tellam::infra::connector
