/*
 * Maps the employees credited with a trade, and their shares and commissions, to the
 * trade_employees table. Layout() builds the column list once, and the table description and JSON
 * conversions are taken from it.
 */
#include "model/trade_employee.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<TradeEmployee>;

const RecordLayout<TradeEmployee>& TradeEmployee::Layout() {
    static const RecordLayout<TradeEmployee> layout = [] {
        RecordLayout<TradeEmployee> s("trade_employees");
        // trade_id gets no index of its own because both composite indexes start with it and serve
        // lookups by trade. employee_id comes second in them, which does not help a search by
        // employee alone, hence its separate index. The unique pair makes a repeated employee on
        // one trade fail at insert.
        s.Id(&TradeEmployee::ID)
            .CreatedAt(&TradeEmployee::CreatedAt)
            .UpdatedAt(&TradeEmployee::UpdatedAt)
            .Col(&TradeEmployee::TradeID, "trade_id", Uint64().NotNull().Comment("交易ID"))
            .Col(&TradeEmployee::EmployeeID, "employee_id", Uint64().NotNull().Comment("员工ID"))
            .Indexed()
            .Col(&TradeEmployee::EmployeeName, "employee_name", Varchar(20).NotNull().Comment("员工姓名快照"))
            .Col(&TradeEmployee::ShareBp, "share_bp",
                 Int64().NotNull().Default("0").Comment("分成比例(万分比)"))
            .Col(&TradeEmployee::CommissionAmount, "commission_amount",
                 Int64().NotNull().Default("0").Comment("员工提成(分)"))
            .Unique("udx_trade_employee", {"trade_id", "employee_id"})
            // The commission statistics sum the shares of every trade of a
            // range from the index alone.
            .Index("idx_trade_employees_stats",
                   {"trade_id", "employee_id", "commission_amount", "share_bp", "employee_name"});
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const TradeEmployee& r) { j = TradeEmployee::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, TradeEmployee& r) { TradeEmployee::Layout().FromJson(j, r); }

}  // namespace tellam::model
