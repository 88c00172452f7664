// The phone API's business routes: the day's figures, member search and
// detail, recharge, the catalogue, pricing and checkout. Each reads and
// checks its request, asks the phone service for its answer and writes it,
// or maps the failure to the phone's code; the desktop's follow-ups
// (receipts, voice, WeChat texts, events) live in the desktop's controllers
// and do not run for a phone.
#include <charconv>
#include <expected>
#include <functional>

#include "base/text.h"
#include "controller/mobile/mobile_api.h"
#include "controller/mobile/phone_records.h"
#include "platform/crypto/secure_token.h"

namespace tellam::controller {

namespace http = platform::http;
namespace mw = infra::mobileweb;

namespace {

constexpr int64_t kDefaultPageSize = 20;
// Has to agree with the max=50 in MobileMemberListQuery's schema. Members checks this constant
// first, so a size of 51 gets the message built there; raising only this number would leave the
// schema refusing anything above 50.
constexpr int64_t kMaxPageSize = 50;

// Gives a check made in code, or a service failure tied to one input, the same field list that a
// schema failure has. The field is the JSON key, as in "rechargeAmt", not the C++ member's name.
mw::APIError FieldFailure(std::string field, std::string message) {
    auto e = mw::NewError(400, "VALIDATION_FAILED", "请求参数有误");
    e.Fields.push_back({std::move(field), std::move(message)});
    return e;
}

mw::APIError MemberGone() { return mw::NewError(404, "MEMBER_NOT_FOUND", "会员不存在或已删除"); }

struct ErrorAnswer {
    const Error& sentinel;
    mw::APIError answer;
};

// The first row whose sentinel the failure is (or wraps), by identity.
std::optional<mw::APIError> Answer(const Error& err, const std::vector<ErrorAnswer>& table) {
    for (const auto& row : table) {
        if (err.Is(row.sentinel)) return row.answer;
    }
    // No row fits: the callers take this as an unexpected failure, log it and answer with a
    // general 500. A failure that does match a row is answered without a log entry.
    return std::nullopt;
}

const std::vector<ErrorAnswer>& RechargeAnswers() {
    static const std::vector<ErrorAnswer> table = {
        {service::ErrMemberNotFound, MemberGone()},
        {service::ErrRechargePackNotFound,
         mw::NewError(400, "RECHARGE_PACK_UNAVAILABLE", "所选充值套餐不存在，请重新选择")},
        {service::ErrRechargePackDisabled,
         mw::NewError(400, "RECHARGE_PACK_UNAVAILABLE", "所选充值套餐已停用，请重新选择")},
        {service::ErrRechargeAmountRequired, FieldFailure("rechargeAmt", "请填写充值金额")},
        {service::ErrPayChannelInvalid, FieldFailure("payChannel", "收款方式不正确")},
    };
    return table;
}

// Serves both Calculate and Checkout, so a sentinel gets the same code and text whether the cart
// is being priced or paid. A bill sentinel without a row here ends as CheckoutFailed in both
// routes.
const std::vector<ErrorAnswer>& BillAnswers() {
    static const std::vector<ErrorAnswer> table = {
        {service::ErrNoBillSource, mw::NewError(500, "INTERNAL_ERROR", "结账服务不可用")},
        {service::ErrMemberNotFound, MemberGone()},
        {service::ErrConsumeItemNotFound,
         mw::NewError(400, "CONSUME_ITEM_UNAVAILABLE", "所选消费项目已停用或删除，请刷新后重新选择")},
        {service::ErrConsumeItemDisabled,
         mw::NewError(400, "CONSUME_ITEM_UNAVAILABLE", "所选消费项目已停用或删除，请刷新后重新选择")},
        {service::ErrCustomAmountRequired, FieldFailure("totalAmount", "请填写应付金额")},
        {service::ErrReductionTooLarge, FieldFailure("reductionAmt", "减免金额不能大于或等于折后应付金额")},
        {service::ErrCashPayRange, FieldFailure("cashPay", "外部收款金额不正确，请刷新后重试")},
        // A walk-in's outside payment that no longer matches the price is
        // the same stale figure as a member's, not a failure of the program.
        {service::ErrWalkInCashMismatch, FieldFailure("cashPay", "外部收款金额不正确，请刷新后重试")},
        {service::ErrPayChannelInvalid, FieldFailure("payChannel", "收款方式不正确")},
        {service::ErrCheckoutBalanceShort, mw::NewError(400, "BALANCE_INSUFFICIENT", "会员余额不足，请刷新后重试")},
        {service::ErrCheckoutGiftChanged, mw::NewError(409, "GIFT_USAGE_CHANGED", "赠送权益已变化，请刷新后重试")},
    };
    return table;
}

// A decimal whole number above 0, leading zeros allowed; nothing else.
std::optional<uint64_t> ParseMemberID(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // With only digits left, an error here means that the number does not fit 64 bits:
    // 18446744073709551616 is refused. The zero test turns away "0" and "000", while "0012" gives
    // 12.
    if (ec != std::errc() || end != text.data() + text.size() || v == 0) return std::nullopt;
    return v;
}

// A query parameter that must be a whole number of at least 1; absent or
// empty gives the default.
std::expected<int64_t, mw::APIError> QueryCount(std::string_view query, std::string_view name, int64_t fallback,
                                                const char* badFormat, const char* belowOne) {
    const auto text = http::QueryValue(query, name);
    if (!text || text->empty()) return fallback;
    int64_t v = 0;
    const char* first = text->data();
    const char* last = first + text->size();
    // from_chars accepts a minus but no plus, so a leading plus is stepped over. A text of nothing
    // but "+" then leaves an empty range, which the first == last test refuses.
    if (*first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, v);
    // The whole text must be used up: "12x" stops at the x and is a bad format, and so is a number
    // too large for int64_t. "0" and "-3" do parse and get the belowOne message instead.
    if (first == last || ec != std::errc() || end != last) {
        return std::unexpected(mw::NewError(400, "BAD_QUERY", badFormat));
    }
    if (v < 1) return std::unexpected(mw::NewError(400, "BAD_QUERY", belowOne));
    return v;
}

// The lines of a phone cart: no chosen gift counts, so the bill service
// applies the member's gift grants by its own rule.
template <class Request>
service::BillCalculateRequest CartOf(const Request& req) {
    // A template because the two bill requests share field names but no base type. Pricing and
    // checkout both go through it, so a cart is priced and paid from the same fields; a new cart
    // field belongs here, not in one handler.
    service::BillCalculateRequest in;
    in.MemberID = req.MemberID;
    for (const auto& line : req.Items) in.Items.push_back({line.ItemID, line.Quantity, std::nullopt});
    in.TotalAmount = req.TotalAmount;
    in.ReductionAmt = req.ReductionAmt;
    in.RoundingType = req.RoundingType;
    return in;
}

mw::APIError CheckoutFailed() { return mw::NewError(500, "INTERNAL_ERROR", "结账失败，请稍后重试"); }

}  // namespace

void MobileAPI::Home(const mw::RouteRequest&, const MobileCaller&, http::Response& resp) {
    auto home = phone_.Home(d_.clock->Now());
    if (!home) {
        // The cause goes to the log alone and the phone gets a fixed text, so a database message
        // does not reach its screen.
        d_.log->Error("手机端主页取数失败", {{"error", home.error()}});
        return mw::WriteError(resp, mw::NewError(500, "INTERNAL_ERROR", "数据加载失败"));
    }
    mw::WriteOK(resp, *home);
}

void MobileAPI::Members(const mw::RouteRequest& r, const MobileCaller& c, http::Response& resp) {
    const std::string_view query = r.http.query;
    auto page = QueryCount(query, "page", 1, "页码格式不正确", "页码不能小于 1");
    if (!page) return mw::WriteError(resp, page.error());
    auto size = QueryCount(query, "pageSize", kDefaultPageSize, "每页条数格式不正确", "每页条数不能小于 1");
    if (!size) return mw::WriteError(resp, size.error());
    if (*size > kMaxPageSize) {
        return mw::WriteError(resp, FieldFailure("pageSize", "每页条数不能超过 " + std::to_string(kMaxPageSize)));
    }
    // Page and size already satisfy the schema by now, so what it can still refuse is the keyword.
    // That is trimmed first: spaces around it do not count toward its 50, and one made only of
    // spaces becomes empty and passes.
    MobileMemberListQuery q{*page, *size, base::TrimSpace(http::QueryValue(query, "keyword").value_or(""))};
    if (auto e = ValidateRequest(*d_.validator, q)) return mw::WriteError(resp, e);

    service::MemberListQuery sq;
    sq.Page = q.Page;
    sq.PageSize = q.PageSize;
    sq.Keyword = q.Keyword;
    auto found = phone_.Members(sq, c.account);
    if (!found) {
        d_.log->Error("手机端会员列表查询失败", {{"error", found.error()}});
        return mw::WriteError(resp, mw::NewError(500, "INTERNAL_ERROR", "会员列表加载失败"));
    }
    mw::WriteOK(resp, *found);
}

void MobileAPI::MemberDetail(const mw::RouteRequest& r, const MobileCaller& c, http::Response& resp) {
    auto id = ParseMemberID(r.Param("id"));
    if (!id) return mw::WriteError(resp, mw::NewError(400, "INVALID_MEMBER_ID", "会员ID不正确"));
    auto m = phone_.MemberDetail(*id, c.account);
    if (!m) {
        if (m.error().Is(service::ErrMemberNotFound)) return mw::WriteError(resp, MemberGone());
        d_.log->Error("手机端会员详情查询失败", {{"error", m.error()}, {"memberId", *id}});
        return mw::WriteError(resp, mw::NewError(500, "INTERNAL_ERROR", "会员详情加载失败"));
    }
    mw::WriteOK(resp, *m);
}

void MobileAPI::RechargePacks(const mw::RouteRequest&, const MobileCaller&, http::Response& resp) {
    auto packs = phone_.RechargePacks();
    if (!packs) {
        d_.log->Error("手机端充值套餐查询失败", {{"error", packs.error()}});
        return mw::WriteError(resp, mw::NewError(500, "INTERNAL_ERROR", "充值套餐加载失败"));
    }
    mw::WriteOK(resp, *packs);
}

void MobileAPI::Recharge(const mw::RouteRequest& r, const MobileCaller& c, http::Response& resp) {
    auto id = ParseMemberID(r.Param("id"));
    if (!id) return mw::WriteError(resp, mw::NewError(400, "INVALID_MEMBER_ID", "会员ID不正确"));
    // The path is checked before this, so a bad ID does not reach the idempotency store, and a
    // good one becomes part of what the key is bound to. The lambda refers to this call's locals
    // and must run before Recharge returns.
    Idempotent("recharge", *id, r, c, resp, [&](http::Response& out) { RechargeBooking(*id, r, c, out); });
}

void MobileAPI::RechargeBooking(uint64_t memberID, const mw::RouteRequest& r, const MobileCaller& c,
                                http::Response& resp) {
    MobileRechargeRequest req;
    if (auto e = mw::ReadJSON(r.http, req)) return mw::WriteError(resp, e);
    // Comes ahead of the schema because "omitempty" lets an amount of 0 pass there. With packId 3
    // the amount may stay 0; without a pack, 0 and -5 both get this message. With a pack, -5 goes
    // on and fails min=1.
    if (req.PackID == 0 && req.RechargeAmt <= 0) {
        return mw::WriteError(resp, FieldFailure("rechargeAmt", "请填写充值金额"));
    }
    if (auto e = ValidateRequest(*d_.validator, req)) return mw::WriteError(resp, e);

    // The phone books neither staff, commission nor gift lines.
    service::RechargeCreateRequest in;
    in.MemberID = memberID;
    in.PackID = req.PackID;
    in.RechargeAmt = req.RechargeAmt;
    in.GiftAmt = req.GiftAmt;
    in.PayChannel = req.PayChannel;
    // Trimmed after the schema ran, so spaces around the remark count toward its 255, unlike those
    // around the search keyword.
    in.Remark = base::TrimSpace(req.Remark);
    auto done = phone_.Recharge(in, c.session.AdminID);
    if (!done) {
        if (auto mapped = Answer(done.error(), RechargeAnswers())) return mw::WriteError(resp, mapped);
        d_.log->Error("手机端充值入账失败",
                      {{"error", done.error()}, {"memberId", memberID}, {"packId", req.PackID}});
        return mw::WriteError(resp, mw::NewError(500, "INTERNAL_ERROR", "充值失败，请稍后重试"));
    }
    mw::WriteOK(resp, *done);
}

void MobileAPI::ConsumeItems(const mw::RouteRequest&, const MobileCaller&, http::Response& resp) {
    auto items = phone_.ConsumeItems();
    if (!items) {
        d_.log->Error("手机端消费项目查询失败", {{"error", items.error()}});
        return mw::WriteError(resp, mw::NewError(500, "INTERNAL_ERROR", "消费项目加载失败"));
    }
    mw::WriteOK(resp, *items);
}

// Not wrapped in Idempotent: a repeated request is simply priced again.
void MobileAPI::Calculate(const mw::RouteRequest& r, const MobileCaller&, http::Response& resp) {
    MobileBillCalculateRequest req;
    if (auto e = mw::ReadJSON(r.http, req)) return mw::WriteError(resp, e);
    if (auto e = ValidateRequest(*d_.validator, req)) return mw::WriteError(resp, e);
    // Comes after the schema, the reverse of RechargeBooking: a negative total has already failed
    // min=1, so TotalAmount is 0 or a valid amount here. With items present, a total of 0 is
    // accepted.
    if (req.Items.empty() && req.TotalAmount <= 0) {
        return mw::WriteError(resp, FieldFailure("totalAmount", "请添加消费项目或填写应付金额"));
    }
    auto priced = phone_.Calculate(CartOf(req));
    if (!priced) {
        if (auto mapped = Answer(priced.error(), BillAnswers())) return mw::WriteError(resp, mapped);
        d_.log->Error("手机端结账失败", {{"error", priced.error()}});
        return mw::WriteError(resp, CheckoutFailed());
    }
    mw::WriteOK(resp, *priced);
}

void MobileAPI::Checkout(const mw::RouteRequest& r, const MobileCaller& c, http::Response& resp) {
    // The member is given as 0 because a checkout names its member in the body, and the body's
    // hash already tells two members apart.
    Idempotent("checkout", 0, r, c, resp, [&](http::Response& out) { CheckoutBooking(r, c, out); });
}

void MobileAPI::CheckoutBooking(const mw::RouteRequest& r, const MobileCaller& c, http::Response& resp) {
    MobileBillCheckoutRequest req;
    if (auto e = mw::ReadJSON(r.http, req)) return mw::WriteError(resp, e);
    if (auto e = ValidateRequest(*d_.validator, req)) return mw::WriteError(resp, e);
    if (req.Items.empty() && req.TotalAmount <= 0) {
        return mw::WriteError(resp, FieldFailure("totalAmount", "请添加消费项目或填写应付金额"));
    }
    service::BillCheckoutRequest in;
    // Assigns only the base part of in, with the cart that Calculate would build from the same
    // fields. Whatever else a checkout can carry, beyond the two payment fields below, stays at
    // its default.
    static_cast<service::BillCalculateRequest&>(in) = CartOf(req);
    in.CashPay = req.CashPay;
    in.PayChannel = req.PayChannel;
    auto bill = phone_.Checkout(in, c.session.AdminID);
    if (!bill) {
        if (auto mapped = Answer(bill.error(), BillAnswers())) return mw::WriteError(resp, mapped);
        d_.log->Error("手机端结账失败", {{"error", bill.error()}, {"memberId", req.MemberID}});
        return mw::WriteError(resp, CheckoutFailed());
    }
    mw::WriteOK(resp, *bill);
}

void MobileAPI::Health(const mw::RouteRequest&, http::Response& resp) {
    mw::WriteOK(resp, service::MobileHealthResponse{});
}

// Wraps the two money routes. Without the header the booking runs directly, so a repeat books
// again. With it, the store looks the key up under the caller's account and either lets book run
// or answers from what it kept.
void MobileAPI::Idempotent(std::string_view route, uint64_t memberID, const mw::RouteRequest& r, const MobileCaller& c,
                           http::Response& resp, const std::function<void(http::Response&)>& book) {
    const auto key = r.http.Header(kIdempotencyHeader);
    if (!key) return book(resp);
    if (!ValidIdempotencyKey(*key)) return mw::WriteError(resp, mw::BadRequest());
    // Hashes the raw bytes, not the parsed request, so a retry has to send the very same text. The
    // same fields in another order or with extra spaces count as another operation and get the
    // 409.
    const IdempotencyStore::Binding binding{std::string(route), memberID, platform::crypto::Sha256Hex(r.http.body)};
    if (d_.idempotency->Run(c.session.AdminID, *key, binding, book, resp) == IdempotencyStore::Outcome::Reused) {
        mw::WriteError(resp,
                       mw::NewError(409, "IDEMPOTENCY_KEY_REUSED", "该请求编号已用于另一笔操作，请重新提交"));
    }
}

}  // namespace tellam::controller
