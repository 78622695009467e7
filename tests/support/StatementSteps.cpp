/*
 * Adds up the steps SQLite reports for finished statements. The constructor registers a profile
 * callback with this object as its context, the callback adds to the total under the mutex, and
 * the destructor unregisters it, so the connection must stay open longer than the object.
 */
#include "support/StatementSteps.h"

#include <sqlite3.h>

#include <string_view>
#include <utility>

namespace pole::test {

StatementSteps::StatementSteps(sqlite3* connection, std::string table)
    : connection_(connection), table_(std::move(table)) {
    sqlite3_trace_v2(connection_, SQLITE_TRACE_PROFILE, &StatementSteps::ended, this);
}

StatementSteps::~StatementSteps() { sqlite3_trace_v2(connection_, 0, nullptr, nullptr); }

std::int64_t StatementSteps::total() const {
    const std::lock_guard lock(mutex_);
    return total_;
}

int StatementSteps::ended(unsigned, void* self, void* statement, void*) {
    auto* steps = static_cast<StatementSteps*>(self);
    auto* ran = static_cast<sqlite3_stmt*>(statement);
    const char* sql = sqlite3_sql(ran);
    // A plain substring match: the table "orders" also counts statements on "orders_old".
    if (sql == nullptr || std::string_view(sql).find(steps->table_) == std::string_view::npos) return 0;
    // Taken and set back to zero: a statement kept for another run counts
    // each run once.
    const int taken = sqlite3_stmt_status(ran, SQLITE_STMTSTATUS_VM_STEP, 1);
    const std::lock_guard lock(steps->mutex_);
    steps->total_ += taken;
    return 0;
}

}  // namespace pole::test
