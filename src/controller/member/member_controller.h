#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "controller/file_prompt.h"
#include "controller/guard.h"
#include "controller/member/member_records.h"
#include "controller/openers.h"
#include "controller/request_errors.h"
#include "controller/window/window_opener.h"
#include "infra/validator/validator.h"
#include "model/enums.h"
#include "platform/shell/bound_service.h"
#include "service/member/member_service.h"

namespace tellam::controller {

// What the new-member window may be opened with. `Prefill` is free text
// typed into a search box; the page decides whether it is a phone number.
// A gender left out suggests none and stays off the route; a given one goes
// on it, "secret" (the type's default) too.
struct MemberCreatePrefill {
    std::string Phone;
    std::string Nickname;
    std::optional<model::Gender> Gender;
    std::string Birthday;
    uint64_t LevelID = 0;
    std::string Remark;
    std::string Prefill;
};

using service::MemberRecordCounters;

// What an open new-member window does when it is asked for again: start
// over (the program's own menus and search boxes), or keep what the
// operator has typed (the AI connector, whose values are only suggestions).
enum class ReopenForm : bool { Clear, Keep };

// What the member workbooks need beyond the rest of the service: the file
// dialogs and the clock of their default file names.
struct MemberFiles {
    std::shared_ptr<FileDialogs> dialogs;
    const base::Clock* clock = nullptr;  // the program's clock; required for a workbook, must outlive the controller
};

// The new-member route: the set fields (trimmed; the level when not 0) as a
// query with the names in alphabetical order, or the bare route.
std::string memberCreateRoute(const MemberCreatePrefill& prefill);

// The bound service "Member": the member list and lookup, the counts of a
// member's records, create, the profile, remark and level changes, delete,
// and the member windows. Any logged-in operator may use it. It emits no
// event: the member pages announce their own changes.
class MemberController {
public:
    MemberController(std::shared_ptr<service::MemberService> members, std::shared_ptr<const Guard> guard,
                     std::shared_ptr<const infra::validator::Validator> validator,
                     std::shared_ptr<WindowOpener> windows, MemberRecordCounters counters, MemberFiles files = {});

    [[nodiscard]] Result<MemberListResponse> List(MemberListRequest req) const;
    [[nodiscard]] Result<MemberInfoResponse> Get(uint64_t id) const;
    // Bills, recharges, withdrawals, trades and point records, in that order;
    // the first failure is the answer.
    [[nodiscard]] Result<MemberRecordCountsResponse> RecordCounts(uint64_t id) const;
    [[nodiscard]] Result<MemberInfoResponse> Create(MemberCreateRequest req) const;
    [[nodiscard]] Status UpdateProfile(MemberUpdateProfileRequest req) const;
    [[nodiscard]] Status UpdateRemark(const MemberUpdateRemarkRequest& req) const;
    [[nodiscard]] Status UpdateLevel(const MemberUpdateLevelRequest& req) const;
    [[nodiscard]] Status Delete(uint64_t id) const;

    [[nodiscard]] Status OpenCreateWindow(std::string prefill) const;
    [[nodiscard]] Status OpenDetailWindow(uint64_t id) const;
    [[nodiscard]] Status OpenEditWindow(uint64_t id) const;
    [[nodiscard]] Status OpenCardsWindow(uint64_t id) const;

    // The member workbooks (member_books.cpp).
    [[nodiscard]] Result<MemberExportResponse> ExportExcel(MemberExportRequest req) const;
    [[nodiscard]] Result<MemberFileResult> DownloadImportTemplate() const;
    [[nodiscard]] Result<MemberImportResponse> ImportMembers() const;

    // The openers the row menu, the WeChat link and the AI connector share.
    [[nodiscard]] Status openCreateWindow(Present present, const MemberCreatePrefill& prefill,
                                          ReopenForm reopen = ReopenForm::Clear) const;
    [[nodiscard]] Status openDetailWindow(uint64_t id, Present present) const;
    [[nodiscard]] Status openEditWindow(uint64_t id, Present present) const;

private:
    // One window of one member: the login, the id and the member first.
    using MemberWindow = WindowRequest (*)(const model::Member&);
    [[nodiscard]] Status openMemberWindow(uint64_t id, Present present, MemberWindow make) const;
    [[nodiscard]] Status Acquire(WindowRequest request, Present present) const;
    // Logged in, and the application exists for a file dialog.
    [[nodiscard]] Result<infra::session::Session> RequireFileDialogs() const;
    base::Clock::TimePoint Now() const;

    std::shared_ptr<service::MemberService> members_;
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<const infra::validator::Validator> validator_;
    std::shared_ptr<WindowOpener> windows_;
    MemberRecordCounters counters_;
    MemberFiles files_;
};

std::shared_ptr<MemberController> NewMemberController(std::shared_ptr<service::MemberService> members,
                                                      std::shared_ptr<const Guard> guard,
                                                      std::shared_ptr<const infra::validator::Validator> validator,
                                                      std::shared_ptr<WindowOpener> windows,
                                                      MemberRecordCounters counters, MemberFiles files = {});

// The program's member window opener for other areas (the WeChat link):
// the detail window, brought to the front. `controller` gives the member
// controller when it is needed.
std::shared_ptr<MemberOpener> NewMemberDetailOpener(
    std::function<Result<std::shared_ptr<MemberController>>()> controller);

// The bound service "Member".
platform::shell::BoundService BindMember(std::shared_ptr<MemberController> c);

}  // namespace tellam::controller
