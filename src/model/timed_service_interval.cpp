/*
 * Maps a timing interval to the timed_service_intervals table, through one column layout that the
 * JSON conversions use as well. The layout is built on the first call to Layout() and shared from
 * then on.
 */
#include "model/timed_service_interval.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<TimedServiceInterval>;

const RecordLayout<TimedServiceInterval>& TimedServiceInterval::Layout() {
    static const RecordLayout<TimedServiceInterval> layout = [] {
        RecordLayout<TimedServiceInterval> s("timed_service_intervals");
        // Of the columns added with Col, ended_at alone lacks NotNull(), as an interval still
        // running is stored with NULL there.
        s.Id(&TimedServiceInterval::ID)
            .CreatedAt(&TimedServiceInterval::CreatedAt)
            .Col(&TimedServiceInterval::TimedServiceID, "timed_service_id",
                 Uint64().NotNull().Comment("计时服务ID"))
            .Indexed()
            .Col(&TimedServiceInterval::StartedAt, "started_at", Time().NotNull().Comment("区间开始"))
            .Col(&TimedServiceInterval::EndedAt, "ended_at", Time().Comment("区间结束，NULL=进行中"))
            .Indexed();
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const TimedServiceInterval& r) {
    j = TimedServiceInterval::Layout().ToJson(r);
}
void from_json(const nlohmann::json& j, TimedServiceInterval& r) {
    TimedServiceInterval::Layout().FromJson(j, r);
}

}  // namespace tellam::model
