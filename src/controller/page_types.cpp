/*
 * Writes one TypeScript module as a single string. One TypeScriptTypes writer collects the
 * enumerations, then the records of the three parts, then whatever the bound methods' signatures
 * still reach. ServicesClient walks the services and asks the same writer for the type of each
 * argument and answer, so the writer's own text may be taken only after that walk. A method bound
 * without its types ends the generation with an exception that names the service and the method.
 */
#include "controller/page_types.h"

#include <any>
#include <stdexcept>
#include <string>

#include "controller/binding.h"
#include "controller/page_services.h"
#include "controller/page_types_parts.h"
#include "infra/changelog/changelog.h"
#include "infra/updater/state.h"
#include "infra/validator/typescript.h"
#include "model/enums.h"
#include "service/receipt/receipt_events.h"

namespace tellam::controller {

namespace {

// The bound services as the pages' client sees them, one member of the
// interface per service and one signature per method:
//   export interface BoundServices {
//     Member: {
//       Get(arg: number): MemberInfoResponse;
//       DownloadImportTemplate(): MemberFileResult;
//     };
//   }
// lib/bridge.ts types `call` by it.
std::string ServicesClient(infra::validator::TypeScriptTypes& ts) {
    // The first literal is a TypeScript comment and lands in the written module, so its wording is
    // output too.
    std::string out =
        "// The bound services the program registers, with each method's argument (none, or one) and answer.\n"
        "export interface BoundServices {\n";
    for (const platform::shell::BoundService& svc : PageServices()) {
        out += "  " + svc.Name() + ": {\n";
        for (const platform::shell::Method& m : svc.Methods()) {
            const std::string qualified = svc.Name() + "." + m.name;
            // The pointer form of any_cast gives null, not an exception, when the any is empty or
            // holds another type, so the test below can name the method at fault.
            const auto* types = std::any_cast<MethodTypes>(&m.types);
            // A null answer is refused, while a null argument is valid and stands for a method
            // that takes none.
            if (types == nullptr || types->answer == nullptr)
                throw std::logic_error(qualified + " is bound without its types");
            try {
                // With an argument of type number the line becomes "Get(arg: number): ...",
                // without one "Get(): ...".
                const std::string argument =
                    types->argument ? "arg: " + ts.RequestType(*types->argument) : "";
                out += "    " + m.name + "(" + argument + "): " + ts.AnswerType(*types->answer) + ";\n";
            } catch (const std::logic_error& e) {
                // The writer's own message does not know which method it was asked for, so the
                // name goes in front, as in "Points.List: ...". Exceptions of other kinds pass
                // through unchanged.
                throw std::logic_error(qualified + ": " + e.what());
            }
        }
        out += "  };\n";
    }
    out += "}\n";
    return out;
}

}  // namespace

std::string PageTypes() {
    infra::validator::TypeScriptTypes ts;
    // The name is given as text beside the type, so renaming a C++ enumeration leaves this text as
    // it was.
    ts.Enum<model::Role>("Role");
    ts.Enum<model::AdminStatus>("AdminStatus");
    ts.Enum<model::AdminStatusFilter>("AdminStatusFilter");
    ts.Enum<model::NotificationType>("NotificationType");
    ts.Enum<model::NotificationTargetType>("NotificationTargetType");
    ts.Enum<model::NotificationActionKey>("NotificationActionKey");
    ts.Enum<model::CheckoutShortcut>("CheckoutShortcut");
    ts.Enum<model::UILayoutMode>("UILayoutMode");
    ts.Enum<model::WechatOpenTarget>("WechatOpenTarget");
    ts.Enum<model::WechatOpenErrorKind>("WechatOpenErrorKind");
    ts.Enum<model::PosLayout>("PosLayout");
    ts.Enum<model::PointType>("PointType");
    ts.Enum<model::PayChannel>("PayChannel");
    ts.Enum<model::BillStatus>("BillStatus");
    ts.Enum<model::RoundingType>("RoundingType");
    ts.Enum<model::PriceType>("PriceType");
    ts.Enum<model::BillItemSource>("BillItemSource");
    ts.Enum<model::PendingOrderStatus>("PendingOrderStatus");
    ts.Enum<model::PendingOrderMode>("PendingOrderMode");
    ts.Enum<model::EmployeeStatus>("EmployeeStatus");
    ts.Enum<model::CommissionPresetType>("CommissionPresetType");
    ts.Enum<model::CommissionEntryStatus>("CommissionEntryStatus");
    ts.Enum<model::CommissionMode>("CommissionMode");
    ts.Enum<model::CommissionPerformanceMode>("CommissionPerformanceMode");
    ts.Enum<model::TradeAction>("TradeAction");
    ts.Enum<model::CheckoutCommissionScene>("CheckoutCommissionScene");
    ts.Enum<model::RechargeStatus>("RechargeStatus");
    ts.Enum<model::Gender>("Gender");
    ts.Enum<model::TimesCardDuration>("TimesCardDuration");
    ts.Enum<model::TimesCardStatus>("TimesCardStatus");
    ts.Enum<model::TimesCardUnusableReason>("TimesCardUnusableReason");
    ts.Enum<model::TimesCardTemplateItemStatus>("TimesCardTemplateItemStatus");
    ts.Enum<model::TimedBillingRule>("TimedBillingRule");
    ts.Enum<model::TimedServiceStatus>("TimedServiceStatus");
    ts.Enum<model::TimedSettleStatus>("TimedSettleStatus");
    ts.Enum<service::ReceiptTarget>("ReceiptTarget");
    ts.Enum<infra::updater::UpdatePhase>("UpdatePhase");
    ts.Enum<infra::changelog::ChangelogCategory>("ChangelogCategory");

    // The records, in the order the module lists them.
    AddAccountTypes(ts);
    AddSalesTypes(ts);
    AddServiceTypes(ts);

    // Written first: the records the methods reach join the module.
    const std::string client = ServicesClient(ts);
    // The client has to be finished before this line: called inside this expression,
    // ServicesClient could run after Text(), as C++ leaves the order of the operands of + open,
    // and records it adds would then be missing.
    return ts.Text() + "\n" + client;
}

}  // namespace tellam::controller
