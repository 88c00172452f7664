#include "infra/connector/tools.h"

#include "infra/connector/catalogue_tools.h"
#include "infra/connector/figures_tools.h"
#include "infra/connector/ledger_tools.h"
#include "infra/connector/window_tools.h"

namespace tellam::infra::connector {

std::vector<Tool> Tools() {
    // FIXME: the member and count card tools are not in this build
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
        OpenMemberWindowTool(),        // 26
        OpenCashierWindowTool(),       // 27
        OpenRecordWindowTool(),        // 28
        OpenMemberCreateTool(),        // 29
        OpenMainPageTool(),            // 30
    };
}

}  // namespace tellam::infra::connector
