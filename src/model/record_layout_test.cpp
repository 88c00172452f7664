/*
 * Checks that the declared schema and the record types agree on how data is stored and shown as
 * JSON, without opening a database. The schema tests walk SchemaTables() and compare tables,
 * indexes and columns with lists written out here. The record tests build objects in memory and
 * look at the value the layout would write for a column, the JSON they turn into, or the object
 * read back from a row or from JSON. No test shares mutable state with another, so they can run in
 * any order. A deliberate schema change usually needs the matching list changed as well.
 */
#include "model/record_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "model/admin.h"
#include "model/bill.h"
#include "model/consume_item.h"
#include "model/member.h"
#include "model/member_level.h"
#include "model/notification.h"
#include "model/pending_order.h"
#include "model/schema_tables.h"
#include "model/timed_service.h"
#include "model/trade.h"

namespace tellam::model {
namespace {

using platform::sql::Column;
using platform::sql::ColumnType;
using platform::sql::Index;
using platform::sql::Table;
using platform::sql::Value;

// Looks a table up by exact name. An unknown name throws, which GoogleTest reports as a failure of
// the running test, so callers can use the reference without a check.
const Table& TableNamed(const std::string& name) {
    for (const Table* t : SchemaTables()) {
        if (t->name == name) return *t;
    }
    throw std::runtime_error("no table " + name);
}

// Gives null for an unknown column instead of throwing, so that callers can assert on it and print
// which name was missing. The pointer refers into `t.columns` and is valid only as long as that
// vector is unchanged.
const Column* ColumnNamed(const Table& t, const std::string& name) {
    for (const auto& c : t.columns) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

// Comparing whole vectors checks order as well as content: a table that is added, dropped or moved
// in SchemaTables() fails here until the list below is changed to match.
TEST(RecordLayoutTest, ThirtyOneTablesInCreationOrder) {
    std::vector<std::string> names;
    for (const Table* t : SchemaTables()) names.push_back(t->name);
    const std::vector<std::string> want = {"admins",
                                           "stores",
                                           "member_levels",
                                           "members",
                                           "consume_items",
                                           "recharge_packs",
                                           "bills",
                                           "bill_items",
                                           "recharges",
                                           "gift_grants",
                                           "bill_item_gifts",
                                           "refunds",
                                           "withdrawals",
                                           "trades",
                                           "trade_employees",
                                           "trade_commissions",
                                           "point_records",
                                           "times_cards",
                                           "times_card_items",
                                           "times_card_templates",
                                           "times_card_template_items",
                                           "timed_services",
                                           "timed_service_intervals",
                                           "timed_service_tables",
                                           "timed_service_templates",
                                           "notifications",
                                           "pending_orders",
                                           "employee_levels",
                                           "employees",
                                           "commission_presets",
                                           "ledger_totals",
                                           "bill_totals",
                                           "trade_day_totals"};
    EXPECT_EQ(names, want);
}

// Holds the conventions that other code leans on: InsertStatement and Update in the record store
// pick out `id` and `created_at` by these literal names.
TEST(RecordLayoutTest, EveryTableStartsWithItsKeyAndNamesIndexesUniquely) {
    // Gathered across all tables, not per table, because SQLite keeps index names in one namespace
    // for the whole database, while MySQL only needs them unique within a table.
    std::set<std::string> index_names;
    for (const Table* t : SchemaTables()) {
        // Must be fatal: the checks below index into the column list.
        ASSERT_FALSE(t->columns.empty()) << t->name;
        EXPECT_EQ(t->columns[0].name, "id") << t->name;
        EXPECT_EQ(t->columns[0].type, ColumnType::Id) << t->name;
        EXPECT_EQ(t->columns[1].name, "created_at") << t->name;
        for (const auto& idx : t->indexes) {
            EXPECT_TRUE(index_names.insert(idx.name).second) << "index name used twice: " << idx.name;
            // An index may only name columns that its own table declares, so a column renamed
            // without its index is caught here and not first when the table is created.
            for (const auto& col : idx.columns)
                EXPECT_NE(ColumnNamed(*t, col), nullptr) << idx.name << " " << col;
        }
    }
}

// One expected index. The order of `columns` matters, since it is compared as a vector and a
// database can use an index only from its leading columns on.
struct IndexCase {
    std::string table, index;
    std::vector<std::string> columns;
    bool unique;
};

// Unique indexes that start with `deleted_at` let a deleted row's name or phone be used again:
// live rows share one deletion value and so collide, while a deleted row carries its own. Those
// without it, such as the ones on `admins.username` and `notifications.dedup_key`, go on blocking
// the value after deletion.
TEST(RecordLayoutTest, IndexesTheRulesDependOn) {
    const std::vector<IndexCase> cases = {
        {"admins", "idx_admins_username", {"username"}, true},
        {"admins", "idx_admins_deleted_at", {"deleted_at"}, false},
        {"members", "udx_member_phone", {"deleted_at", "phone"}, true},
        {"consume_items", "udx_consume_item_name", {"deleted_at", "name"}, true},
        {"recharge_packs", "udx_recharge_pack_name", {"deleted_at", "name"}, true},
        {"notifications", "udx_notification_dedup", {"dedup_key"}, true},
        {"notifications", "idx_notifications_created_at", {"created_at"}, false},
        {"point_records", "idx_point_record_member_created", {"member_id", "created_at"}, false},
        {"gift_grants", "idx_gift_grant_member_item", {"member_id", "consume_item_id", "status"}, false},
        {"bill_item_gifts", "udx_bill_item_gift", {"bill_item_id", "gift_grant_id"}, true},
        {"trade_employees", "udx_trade_employee", {"trade_id", "employee_id"}, true},
        {"trade_commissions", "udx_trade_commission", {"trade_id"}, true},
        {"times_card_templates", "udx_times_card_template_name", {"deleted_at", "name"}, true},
        {"timed_services", "idx_timed_service_member_settle", {"member_id", "settle_status"}, false},
        {"timed_service_tables", "udx_timed_service_table_name", {"deleted_at", "name"}, true},
        {"timed_service_templates", "udx_timed_service_template_name", {"deleted_at", "name"}, true},
        {"member_levels", "idx_member_levels_name", {"name"}, true},
        {"employee_levels", "idx_employee_levels_name", {"name"}, true},
        {"commission_presets", "udx_commission_preset", {"type", "value"}, true},
        {"pending_orders", "idx_pending_orders_status", {"status"}, false},
    };
    for (const auto& c : cases) {
        const Table& t = TableNamed(c.table);
        auto it = std::find_if(t.indexes.begin(), t.indexes.end(),
                               [&](const Index& i) { return i.name == c.index; });
        // Stops the test when the index is missing, because the next two checks dereference `it`.
        ASSERT_NE(it, t.indexes.end()) << c.index;
        EXPECT_EQ(it->columns, c.columns) << c.index;
        EXPECT_EQ(it->unique, c.unique) << c.index;
    }
}

// One expected column. `size` is 0 for the types listed without a length. `defaultSql` holds SQL
// source text, so a text default has its quotes inside the string ('cashier') and a number has
// none (10000). No value means no default is declared, which differs from the empty-text default
// ''.
struct ColumnCase {
    std::string table, column;
    ColumnType type;
    int size;
    bool nullable;
    std::optional<std::string> defaultSql;
};

// The `deleted_at` rows show the two deletion styles side by side: an unsigned integer in
// `members` and a time in `bills`. LiveConditionFollowsTheDeletionKind checks the SQL conditions
// that result from them.
TEST(RecordLayoutTest, ColumnsCarryTypeNullabilityAndDefault) {
    const std::vector<ColumnCase> cases = {
        {"admins", "role", ColumnType::Varchar, 20, false, "'cashier'"},
        {"admins", "status", ColumnType::Varchar, 20, true, "'active'"},
        {"admins", "admin_id", ColumnType::Uint64, 0, true, std::nullopt},
        {"admins", "must_change_password", ColumnType::Bool, 0, false, "0"},
        {"members", "deleted_at", ColumnType::Uint64, 0, true, std::nullopt},
        {"members", "nickname_pinyin", ColumnType::Varchar, 500, false, "''"},
        {"members", "birthday", ColumnType::Time, 0, true, std::nullopt},
        {"member_levels", "discount", ColumnType::Int64, 0, false, "10000"},
        {"consume_items", "enabled", ColumnType::Bool, 0, true, "1"},
        {"consume_items", "name_pinyin", ColumnType::Varchar, 1000, false, "''"},
        {"bills", "deleted_at", ColumnType::Time, 0, true, std::nullopt},
        {"bills", "discount_rate", ColumnType::Int64, 0, false, "10000"},
        {"bill_items", "quantity", ColumnType::Int64, 0, false, "1"},
        {"notifications", "content", ColumnType::Text, 0, false, std::nullopt},
        {"timed_services", "billing_rule", ColumnType::Varchar, 10, false, "'floor'"},
        {"timed_services", "billing_version", ColumnType::Int64, 0, false, "1"},
        {"trade_commissions", "set_at", ColumnType::Time, 0, false, std::nullopt},
        {"pending_orders", "items", ColumnType::Text, 0, true, std::nullopt},
    };
    for (const auto& c : cases) {
        const Column* col = ColumnNamed(TableNamed(c.table), c.column);
        ASSERT_NE(col, nullptr) << c.table << "." << c.column;
        EXPECT_EQ(col->type, c.type) << c.column;
        EXPECT_EQ(col->size, c.size) << c.column;
        EXPECT_EQ(col->nullable, c.nullable) << c.column;
        EXPECT_EQ(col->defaultSql, c.defaultSql) << c.column;
    }
    // Column comments are part of the schema too; one sample shows that they reach the table
    // definition.
    EXPECT_EQ(ColumnNamed(TableNamed("admins"), "username")->comment, "用户名");
}

// Each underscore goes and the letter after it becomes a capital, the rest staying lower case:
// `last_login_ip` gives `lastLoginIp`, not `lastLoginIP`, even though the C++ member is spelled
// LastLoginIP. A name without underscores is unchanged.
TEST(RecordLayoutTest, JsonKeysAreThePagesCamelCase) {
    EXPECT_EQ(JsonKeyOf("level_id"), "levelId");
    EXPECT_EQ(JsonKeyOf("last_login_ip"), "lastLoginIp");
    EXPECT_EQ(JsonKeyOf("timed_service_ids"), "timedServiceIds");
    EXPECT_EQ(JsonKeyOf("id"), "id");
}

// The value an insert writes for `column` of `r`.
template <class R>
Value Written(const R& r, const std::string& column) {
    // Goes through the same ValueOf call that InsertStatement and Update use, so what the tests
    // see is what would be bound to the statement.
    for (const auto& f : R::Layout().fields()) {
        if (f.column == column) return R::Layout().ValueOf(f, r);
    }
    // ASSERT macros return void and cannot be used in a function with a result, so the failure is
    // recorded here and a default Value returned.
    ADD_FAILURE() << "no column " << column;
    return {};
}

// Only text falls back to the column default. Replacing every zero value would turn a discount of
// 0 into 10000 and a disabled item into an enabled one.
TEST(RecordLayoutTest, EmptyTextIsWrittenAsTheColumnsDefaultButOtherZerosAsGiven) {
    Admin a;
    a.Role = Role("");
    a.Status = AdminStatus("");
    EXPECT_EQ(Written(a, "role"), Value("cashier"));
    EXPECT_EQ(Written(a, "status"), Value("active"));
    // Empty text stays empty here, unlike `role` and `status` above.
    EXPECT_EQ(Written(a, "nickname"), Value(""));
    // An optional that was never set is written as NULL, not as 0.
    EXPECT_TRUE(Written(a, "admin_id").IsNull());

    // A discount of 0 and a disabled item are what the caller asked for.
    MemberLevel level;
    level.Discount = 0;
    EXPECT_EQ(Written(level, "discount"), Value(int64_t{0}));
    ConsumeItem item;
    item.Enabled = false;
    EXPECT_EQ(Written(item, "enabled"), Value(false));
}

// A freshly constructed object must already hold what the database would fill in, because an
// insert writes every column and so the database's own defaults do not apply. The 10000, true and
// 1 here match the defaults 10000, 1 and 1 listed in ColumnsCarryTypeNullabilityAndDefault.
TEST(RecordLayoutTest, NewRecordsHoldTheColumnDefaults) {
    EXPECT_EQ(MemberLevel{}.Discount, 10000);
    EXPECT_TRUE(ConsumeItem{}.Enabled);
    EXPECT_EQ(Member{}.Gender, "secret");
    EXPECT_EQ(Bill{}.DiscountRate, 10000);
    EXPECT_EQ(TimedService{}.BillingVersion, 1);
    EXPECT_EQ(Trade{}.PayChannel, "cash");
}

// Covers both directions: the password is left out when an account is turned into JSON, and
// ignored when JSON is read into an account.
TEST(RecordLayoutTest, AccountJsonNeverCarriesThePassword) {
    Admin a;
    a.ID = 7;
    a.Username = "cashier1";
    a.Password = "$2b$10$hash";
    a.LastLoginIP = "10.0.0.1";
    nlohmann::json j = a;
    EXPECT_FALSE(j.contains("password"));
    EXPECT_EQ(j["id"], 7);
    EXPECT_EQ(j["username"], "cashier1");
    EXPECT_EQ(j["lastLoginIp"], "10.0.0.1");
    EXPECT_EQ(j["role"], "cashier");
    // Unset optionals appear as explicit nulls and not as missing keys, so a page finds the key in
    // either case.
    EXPECT_TRUE(j["deletedAt"].is_null());
    EXPECT_TRUE(j["adminId"].is_null());

    // A page cannot set a password through the record either.
    Admin back;
    // The neighbouring keys are valid on purpose: they show that the object was read and that only
    // the password was passed over.
    nlohmann::json in = {{"username", "x"}, {"password", "plain"}, {"adminId", 3}};
    from_json(in, back);
    EXPECT_EQ(back.Username, "x");
    EXPECT_TRUE(back.Password.empty());
    EXPECT_EQ(back.AdminID, 3u);
}

TEST(RecordLayoutTest, JsonRoundTripsTimesAndOptionals) {
    Trade t;
    t.ID = 9;
    // The value is 02:20:30.123 UTC on 1 May 2024. JSON shows it at +08:00, hence 10:20:30.123
    // below. The odd 123 milliseconds prove that the fraction survives in both directions.
    t.CreatedAt = std::chrono::system_clock::time_point(std::chrono::milliseconds(1714530030123));
    t.BillID = 42;
    // Null must come back as an empty optional. Reading it as 0 would turn "no such amount" into
    // an amount of zero.
    t.RechargeAmt = std::nullopt;
    t.Type = TradeAction(TradeAction::kConsume);
    nlohmann::json j = t;
    EXPECT_EQ(j["createdAt"], "2024-05-01T10:20:30.123+08:00");
    EXPECT_EQ(j["billId"], 42);
    EXPECT_TRUE(j["rechargeAmt"].is_null());
    Trade back = j.get<Trade>();
    EXPECT_EQ(back.CreatedAt, t.CreatedAt);
    EXPECT_EQ(back.BillID, 42u);
    EXPECT_FALSE(back.RechargeAmt);
    EXPECT_EQ(back.Type, "consume");
}

// A value of the wrong kind leaves its member at the default and raises no error, and the fields
// beside it are still read: `points` arrives as 3 although the other three keys are unusable.
TEST(RecordLayoutTest, WrongKindsInJsonAreIgnored) {
    Member m;
    from_json(nlohmann::json{{"balance", "lots"}, {"nickname", 5}, {"birthday", "yesterday"}, {"points", 3}},
              m);
    EXPECT_EQ(m.Balance, 0);
    EXPECT_EQ(m.Nickname, "");
    EXPECT_FALSE(m.Birthday);
    EXPECT_EQ(m.Points, 3);
}

TEST(RecordLayoutTest, HeldOrderJsonColumns) {
    PendingOrder empty;
    // The two list columns differ when empty: `items` is written as an empty JSON list,
    // `timed_service_ids` as NULL.
    EXPECT_EQ(Written(empty, "items"), Value("[]"));
    EXPECT_TRUE(Written(empty, "timed_service_ids").IsNull());

    PendingOrder o;
    o.Items = {{3, "洗剪吹", 2}, {5, "护理", 1}};
    o.TimedServiceIDs = {11, 12};
    // Both sides are parsed before comparing, so the order of keys in the stored text does not
    // matter. The plain number list further down is compared as exact text.
    EXPECT_EQ(nlohmann::json::parse(Written(o, "items").AsText()),
              nlohmann::json::parse(R"([{"itemId":3,"itemName":"洗剪吹","quantity":2},)"
                                    R"({"itemId":5,"itemName":"护理","quantity":1}])"));
    EXPECT_EQ(Written(o, "timed_service_ids"), Value("[11,12]"));

    nlohmann::json j = o;
    EXPECT_EQ(j["timedServiceIds"], nlohmann::json::array({11, 12}));
    EXPECT_EQ(j["items"][0]["itemName"], "洗剪吹");
    // The NULL is a matter of storage only; in JSON the empty list is still a list, so a page can
    // loop over it without a null check.
    EXPECT_EQ(nlohmann::json(empty)["timedServiceIds"], nlohmann::json::array());

    // Reading back: NULL, an empty text and text that is no JSON list give empty lists.
    const auto& layout = PendingOrder::Layout();
    // FromRow takes a row whose values stand in the order of fields(), so the row is sized from
    // the layout and filled by looking up names. That keeps the test working when columns are
    // added or moved.
    std::vector<Value> cols(layout.fields().size());
    for (size_t i = 0; i < cols.size(); ++i) {
        const auto& name = layout.fields()[i].column;
        if (name == "items") cols[i] = Value(R"([{"itemId":3,"itemName":"洗剪吹","quantity":2}])");
        if (name == "timed_service_ids") cols[i] = Value("");
    }
    PendingOrder back = layout.FromRow(platform::sql::Row(cols));
    ASSERT_EQ(back.Items.size(), 1u);
    EXPECT_EQ(back.Items[0], (PendingOrderItem{3, "洗剪吹", 2}));
    EXPECT_TRUE(back.TimedServiceIDs.empty());
}

// Stamp deletion keeps 0 in live rows, time deletion keeps NULL, and a record without soft
// deletion has no condition at all, in which case the store's Where adds nothing. The optional
// argument is a table alias put before the column, for queries that join tables.
TEST(RecordLayoutTest, LiveConditionFollowsTheDeletionKind) {
    EXPECT_EQ(Member::Layout().LiveCondition(), "`deleted_at` = 0");
    EXPECT_EQ(Bill::Layout().LiveCondition("b"), "b.`deleted_at` IS NULL");
    EXPECT_EQ(MemberLevel::Layout().LiveCondition(), "");
    // This record has no `deleted_at`, so none may appear in the list. SelectFrom puts this text
    // straight into its SELECT, and FromRow reads the result back.
    EXPECT_EQ(MemberLevel::Layout().ColumnList(),
              "`id`, `created_at`, `updated_at`, `name`, `sort`, `discount`, `desc`");
}

}  // namespace
}  // namespace tellam::model
