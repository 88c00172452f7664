/*
 * Turns a stored timed service, and a single interval, into the form in which they are answered.
 * Of starts from Unpriced and lays the quote's figures over it, so the plain fields are copied in
 * one place only. The moment comes from the caller, which lets all the durations of one answer
 * refer to the same instant.
 */
#include "service/timed/timed_service_records.h"

namespace tellam::service {

TimedServiceResponse TimedServiceResponse::Unpriced(const model::TimedService& s, model::TimePoint now) {
    TimedServiceResponse r;
    r.ID = s.ID;
    r.MemberID = s.MemberID;
    // A zero ID means the member was not loaded with the row; MemberID above is filled in either
    // way.
    if (s.Member.ID != 0) {
        r.MemberName = s.Member.Nickname;
        r.MemberPhone = s.Member.Phone;
    }
    r.TemplateID = s.TemplateID;
    r.ServiceName = s.DisplayName();
    r.TableID = s.TableID;
    r.TableName = s.TableName;
    r.InitialMinutes = s.InitialMinutes;
    r.InitialFee = s.InitialFee;
    r.UnitMinutes = s.UnitMinutes;
    r.OvertimePrice = s.OvertimePrice;
    r.BillingRule = s.BillingRule;
    r.Status = s.Status;
    r.SettleStatus = s.SettleStatus;
    r.BillID = s.BillID;
    r.SettleAmount = s.SettleAmount;
    // A service is timed from the moment its row is written.
    r.StartedAt = s.CreatedAt;
    r.EndedAt = s.EndedAt;
    r.ActiveStartedAt = s.ActiveStartedAt;
    r.AccumulatedSeconds = s.AccumulatedSeconds;
    r.EffectiveSeconds = s.EffectiveSeconds(now);
    r.FinalSeconds = s.FinalSeconds;
    r.FinalAmount = s.FinalAmount;
    r.AdminID = s.AdminID;
    r.VoidRemark = s.VoidRemark;
    r.CreatedAt = s.CreatedAt;
    r.UpdatedAt = s.UpdatedAt;
    return r;
}

TimedServiceResponse TimedServiceResponse::Of(const model::TimedService& s, const TimedServiceQuote& quote) {
    TimedServiceResponse r = Unpriced(s, quote.ServerTime);
    // Replaces the seconds Unpriced counted, because for an ended service the quote carries the
    // frozen ones.
    r.EffectiveSeconds = quote.EffectiveSeconds;
    r.InitialAmount = quote.Billing.InitialAmount;
    r.OvertimeAmount = quote.Billing.OvertimeAmount;
    r.BillableUnits = quote.Billing.BillableUnits;
    r.CurrentAmount = quote.Billing.TotalAmount;
    return r;
}

TimedServiceIntervalResponse TimedServiceIntervalResponse::Of(const model::TimedServiceInterval& in,
                                                              model::TimePoint now) {
    // An open interval started at 10:00 and asked about at 10:05 counts those five minutes, while
    // its EndedAt stays empty.
    return {in.StartedAt, in.EndedAt, model::IntervalSeconds(in.StartedAt, in.EndedAt.value_or(now))};
}

}  // namespace tellam::service
