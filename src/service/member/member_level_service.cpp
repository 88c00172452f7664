/*
 * Edits the ordered list of member levels as a whole. Check and Save both go through PlanChanges,
 * which validates the input, reads the stored list, diffs the two and refuses to delete a level in
 * use; only Save then hands the diff to the repository. The position in the input is the level's
 * rank, lowest first, and becomes its Sort. Warnings travel beside the plan and do not block a
 * save, while a broken rule ends the call before anything is written.
 */
#include "service/member/member_level_service.h"

#include <fmt/format.h>

#include <set>

namespace tellam::service {

using model::MemberLevel;

std::string DiscountText(int64_t bp) {
    std::string text = std::to_string(bp / 1000);
    // A whole value gets no decimal point: 9000 is 9折.
    if (int64_t frac = bp % 1000; frac != 0) {
        // Padding to three digits keeps the place value: 9050 leaves 50, which becomes 050 and
        // then 05, giving 9.05折 and not 9.5折. The trimming loop must end, since a nonzero
        // remainder has a nonzero digit.
        std::string digits = fmt::format("{:03d}", frac < 0 ? -frac : frac);
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return text + "折";
}

Result<std::vector<std::string>> ValidateLevels(const std::vector<MemberLevelItem>& inputs) {
    // Must come before the warnings below, which take the first element as their reference.
    if (inputs.empty()) return Fail(ErrNoMemberLevel);
    if (inputs.size() > kMaxMemberLevels) return Fail(fmt::format("会员等级最多 {} 个", kMaxMemberLevels));
    std::set<std::string> seen;
    for (const auto& in : inputs) {
        // Rules are checked item by item and the first breach is returned; within one item a
        // repeated name is reported before a bad discount.
        if (!seen.insert(in.Name).second) return Fail(fmt::format("等级名称“{}”重复，请修改后重试", in.Name));
        if (in.Discount < 1 || in.Discount > 10000) {
            return Fail(fmt::format("等级“{}”的折扣无效，须在 0.1~10 折之间", in.Name));
        }
    }
    // A higher level is expected to give at least the discount of every level
    // below it; the reference is the lowest-reducing level seen so far.
    std::vector<std::string> warnings;
    const MemberLevelItem* ref = &inputs.front();
    for (size_t i = 1; i < inputs.size(); ++i) {
        const auto& in = inputs[i];
        // A larger number is a smaller reduction. With 10000, 9000, 9500 the reference stays at
        // 10000 and nothing is warned; with 9000, 9500, 9800 it moves to 9500 after the first
        // warning, so the third level is measured against the second.
        if (in.Discount > ref->Discount) {
            warnings.push_back(fmt::format("等级“{}”的折扣({})高于低等级“{}”({})，优惠力度反而更小，请确认是否输入有误",
                                           in.Name, DiscountText(in.Discount), ref->Name,
                                           DiscountText(ref->Discount)));
            ref = &in;
        }
    }
    return warnings;
}

repository::MemberLevelChanges DiffLevels(const std::vector<MemberLevel>& stored,
                                          const std::vector<MemberLevelItem>& inputs) {
    repository::MemberLevelChanges c;
    std::set<uint64_t> kept;
    for (size_t j = 0; j < inputs.size(); ++j) {
        const auto& in = inputs[j];
        const MemberLevel* found = nullptr;
        if (in.ID != 0) {
            for (const auto& s : stored) {
                if (s.ID == in.ID) found = &s;
            }
        }
        // An id that is no longer stored (another window removed it) makes a
        // new level rather than a failure.
        MemberLevel level = found ? *found : MemberLevel{};
        // Only a stored id enters kept, because the insert is skipped when nothing was found. An
        // id used a second time fails the insert and starts from a blank level, whose ID of 0
        // sends it to Create below.
        if (!found || !kept.insert(in.ID).second) level = MemberLevel{};
        level.Name = in.Name;
        level.Discount = in.Discount;
        level.Desc = in.Desc;
        // Rewritten from the position, so moving a level needs no other change. A matched level
        // goes to Update even when nothing about it differs.
        level.Sort = static_cast<int64_t>(j);
        (level.ID != 0 ? c.Update : c.Create).push_back(std::move(level));
    }
    for (const auto& s : stored) {
        if (!kept.contains(s.ID)) c.DeleteIDs.push_back(s.ID);
    }
    return c;
}

namespace {

std::vector<MemberLevelResponse> Answers(const std::vector<MemberLevel>& levels) {
    std::vector<MemberLevelResponse> out;
    out.reserve(levels.size());
    for (const auto& l : levels) out.push_back(MemberLevelResponse::Of(l));
    return out;
}

}  // namespace

Result<std::vector<MemberLevelResponse>> MemberLevelService::List() const { return Answers(TL_TRY(repo_->List())); }

Status MemberLevelService::EnsureDeletable(const std::vector<MemberLevel>& stored,
                                           const std::vector<uint64_t>& deleteIDs) const {
    if (deleteIDs.empty()) return Ok();
    auto counts = TL_TRY(repo_->CountMembersByLevelIDs(deleteIDs));
    // Walks the stored list because the level's name is there. The first level in use, in stored
    // order, is the one reported, and the cause lets callers recognise the error with Is().
    for (const auto& s : stored) {
        auto it = counts.find(s.ID);
        if (it != counts.end() && it->second > 0) {
            return Fail(Error::WithCause(
                fmt::format("{}：{}（{} 名会员）", ErrMemberLevelInUse.Text(), s.Name, it->second),
                ErrMemberLevelInUse));
        }
    }
    return Ok();
}

Result<MemberLevelPlan> MemberLevelService::PlanChanges(const std::vector<MemberLevelItem>& inputs) const {
    MemberLevelPlan plan;
    plan.Warnings = TL_TRY(ValidateLevels(inputs));
    auto stored = TL_TRY(repo_->List());
    plan.Changes = DiffLevels(stored, inputs);
    // Part of planning, so Check reports the same refusal that Save would.
    TL_CHECK(EnsureDeletable(stored, plan.Changes.DeleteIDs));
    return plan;
}

Result<std::vector<std::string>> MemberLevelService::Check(const std::vector<MemberLevelItem>& inputs) const {
    return TL_TRY(PlanChanges(inputs)).Warnings;
}

Result<MemberLevelSaveResponse> MemberLevelService::Save(const std::vector<MemberLevelItem>& inputs) const {
    auto plan = TL_TRY(PlanChanges(inputs));
    TL_CHECK(repo_->ReplaceAll(plan.Changes));
    // Read again after the write, so the answer shows new levels with the ids they were stored
    // under.
    return MemberLevelSaveResponse{Answers(TL_TRY(repo_->List())), std::move(plan.Warnings)};
}

std::shared_ptr<MemberLevelService> NewMemberLevelService(std::shared_ptr<repository::MemberLevelRepository> repo) {
    return std::make_shared<MemberLevelService>(std::move(repo));
}

}  // namespace tellam::service
