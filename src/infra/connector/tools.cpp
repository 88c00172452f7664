/*
 * Builds the tool catalogue by calling one factory function for each tool and returning the
 * results as a new vector on every call. The factories come from the headers included here,
 * grouped by subject. The reading and searching tools come first, the ones that open windows last.
 */
#include "infra/connector/tools.h"

#include "infra/connector/cards_tools.h"
#include "infra/connector/catalogue_tools.h"
#include "infra/connector/figures_tools.h"
#include "infra/connector/ledger_tools.h"
#include "infra/connector/member_tools.h"
#include "infra/connector/window_tools.h"

namespace tellam::infra::connector {

// The names must differ from one another, as ToolServer requires of the vector it is given. The
// numbers are only a count for the reader: nothing uses them, so a tool added in the middle means
// renumbering those after it. The vector copies each Tool out of the initializer list, so Tool has
// to stay copyable.
std::vector<Tool> Tools() {
    return {
        GetSystemInfoTool(),               // 1
        SearchMembersTool(),               // 2
        GetMemberTool(),                   // 3
        ListMemberLevelsTool(),            // 4
        GetMemberOverviewTool(),           // 5
        ListMemberCardsTool(),             // 6
        ListMemberBillsTool(),             // 7
        ListMemberRechargesTool(),         // 8
        ListMemberTradesTool(),            // 9
        ListMemberPointsTool(),            // 10
        GetMemberStatsTool(),              // 11
        ListExpiringCardsTool(),           // 12
        ListLowRemainingTimesCardsTool(),  // 13
        GetBusinessSummaryTool(),          // 14
        GetItemSalesStatsTool(),           // 15
        GetMemberPeriodSummaryTool(),      // 16
        ListBillsTool(),                   // 17
        ListRechargesTool(),               // 18
        ListTradesTool(),                  // 19
        ListWithdrawalsTool(),             // 20
        ListConsumeItemsTool(),            // 21
        ListRechargePacksTool(),           // 22
        ListCardTemplatesTool(),           // 23
        ListTimedServiceTablesTool(),      // 24
        ListTimedServicesTool(),           // 25
        OpenMemberWindowTool(),            // 26
        OpenCashierWindowTool(),           // 27
        OpenRecordWindowTool(),            // 28
        OpenMemberCreateTool(),            // 29
        OpenMainPageTool(),                // 30
    };
}

}  // namespace tellam::infra::connector
