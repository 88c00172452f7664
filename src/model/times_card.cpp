/*
 * Lays out the times_cards table and converts cards to and from JSON by the same layout. The
 * layout is built once, in a function-local static, which C++ initialises on the first call even
 * when several threads arrive together. The covered items, the use counts and the related member
 * and admins are fields of the card but are not registered as columns here, so they have to be
 * filled separately.
 */
#include "model/times_card.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<TimesCard>;

const RecordLayout<TimesCard>& TimesCard::Layout() {
    static const RecordLayout<TimesCard> layout = [] {
        RecordLayout<TimesCard> s("times_cards");
        // Two columns give a special meaning to their empty value: a NULL expire_date is a
        // permanent card and a daily_limit of 0 is no limit. Indexed() names no column, so its
        // place in the chain matters; put a new column after it, not between it and the column
        // above.
        s.Id(&TimesCard::ID)
            .CreatedAt(&TimesCard::CreatedAt)
            .UpdatedAt(&TimesCard::UpdatedAt)
            .DeletedAt(&TimesCard::DeletedAt, "作废标记(unix秒,0=未作废)")
            .Indexed()
            .Col(&TimesCard::Name, "name", Varchar(255).NotNull().DefaultText("").Comment("卡面名称快照"))
            .Col(&TimesCard::MemberID, "member_id", Uint64().NotNull().Comment("会员ID（仅限本人使用）"))
            .Indexed()
            .Col(&TimesCard::Duration, "duration", Varchar(20).NotNull().Comment("有效期档位"))
            .Col(&TimesCard::CustomDays, "custom_days",
                 Int64().NotNull().Default("0").Comment("自定义天数（仅 duration=custom 有效）"))
            .Col(&TimesCard::StartDate, "start_date", Time().NotNull().Comment("生效日期(本地零点)"))
            .Indexed()
            .Col(&TimesCard::ExpireDate, "expire_date", Time().Comment("到期日(含当日,本地零点)，NULL=永久"))
            .Indexed()
            .Col(&TimesCard::TotalTimes, "total_times", Int64().NotNull().Comment("总次数上限"))
            .Col(&TimesCard::DailyLimit, "daily_limit",
                 Int64().NotNull().Default("0").Comment("每日次数上限，0=不限"))
            .Col(&TimesCard::AllItems, "all_items", Flag().NotNull().Default("0").Comment("是否全部项目可用"))
            .Col(&TimesCard::OpenAmount, "open_amount",
                 Int64().NotNull().Default("0").Comment("开卡金额(分)"))
            .Col(&TimesCard::CashPay, "cash_pay",
                 Int64().NotNull().Default("0").Comment("现金支付金额(分)，全额外部收款"))
            .Col(&TimesCard::PayChannel, "pay_channel",
                 Varchar(20).NotNull().DefaultText("cash").Comment("收款方式"))
            .Col(&TimesCard::Remark, "remark", Varchar(255).Comment("备注"))
            .Col(&TimesCard::AdminID, "admin_id", Uint64().NotNull().Comment("开卡操作管理员ID"))
            .Indexed()
            .Col(&TimesCard::VoidRemark, "void_remark", Varchar(255).Comment("作废原因"))
            .Col(&TimesCard::VoidAdminID, "void_admin_id", Uint64().Comment("作废操作管理员ID"))
            .Indexed();
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const TimesCard& r) { j = TimesCard::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, TimesCard& r) { TimesCard::Layout().FromJson(j, r); }

}  // namespace tellam::model
