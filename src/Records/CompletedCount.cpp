#include "Records/CompletedCount.h"

#include "Records/Sql.h"

#include <sqlite3.h>

#include <exception>
#include <string>

namespace pole {
namespace {

std::int64_t leasedNumber(StatementCache& statements, const std::string& sql) {
    auto statement = statements.lease(sql);
    if (!statement->step()) throw std::runtime_error("Unexpected database row");
    return statement->columnInt64(0);
}

}  // namespace

CompletedCount::CompletedCount(sqlite3* connection, StatementCache& statements) noexcept
    : connection_(connection), statements_(statements) {}

CompletedCount::Stamp CompletedCount::stamp() const {
    return Stamp{leasedNumber(statements_, "PRAGMA data_version"), leasedNumber(statements_, "PRAGMA schema_version"),
                 sqlite3_total_changes64(connection_)};
}

std::size_t CompletedCount::value() {
    const std::lock_guard lock(mutex_);
    // Uncommitted changes of this connection are seen but never kept: they
    // may still be rolled back.
    const bool writing = sqlite3_txn_state(connection_, "main") == SQLITE_TXN_WRITE;
    // The stamp is read before the table, so that a commit landing between
    // the two leaves a stamp that no longer matches.
    const Stamp now = stamp();
    if (known_ && !writing && now == stamp_) return count_;
    const auto counted = static_cast<std::size_t>(
        leasedNumber(statements_, "SELECT count(*) FROM inspections WHERE status='Completed'"));
    if (!writing) {
        count_ = counted;
        stamp_ = now;
        known_ = true;
    }
    return counted;
}

CompletedCount::Write::Write(CompletedCount& count) noexcept : count_(count) {
    const std::lock_guard lock(count_.mutex_);
    count_.levels_.emplace_back();
    if (count_.levels_.size() > 1) return;
    count_.trusted_ = false;
    count_.begun_.reset();
    try {
        count_.begun_ = count_.stamp();
        count_.trusted_ = count_.known_ && *count_.begun_ == count_.stamp_;
    } catch (const std::exception&) {
        // Without a stamp the outcome is counted again.
    }
}

CompletedCount::Write::~Write() {
    // Not committed: its changes, and those of its inner writes, were rolled back.
    if (committed_) return;
    const std::lock_guard lock(count_.mutex_);
    count_.levels_.pop_back();
}

void CompletedCount::Write::commit(std::int64_t change) noexcept {
    const std::lock_guard lock(count_.mutex_);
    count_.levels_.back().change += change;
    finish();
}

void CompletedCount::Write::commitEmptied() noexcept {
    const std::lock_guard lock(count_.mutex_);
    count_.levels_.back() = Level{true, 0};
    finish();
}

void CompletedCount::Write::finish() noexcept {
    committed_ = true;
    CompletedCount& count = count_;
    const Level done = count.levels_.back();
    count.levels_.pop_back();
    if (!count.levels_.empty()) {
        Level& outer = count.levels_.back();
        outer = done.emptied ? done : Level{outer.emptied, outer.change + done.change};
        return;
    }
    // Inside a transaction that is not a tracked write's, the outcome is
    // unknown until it ends: count again then.
    const bool ended = sqlite3_get_autocommit(count.connection_) != 0;
    const std::int64_t base = done.emptied ? 0 : static_cast<std::int64_t>(count.count_);
    const bool usable = ended && count.begun_ && (done.emptied || count.trusted_) && base + done.change >= 0;
    count.known_ = false;
    if (!usable) return;
    try {
        // Another connection's commit between the start of the write and now
        // (even one just after this commit) is not in the sum.
        const Stamp now = count.stamp();
        if (now.dataVersion == count.begun_->dataVersion && now.schemaVersion == count.begun_->schemaVersion) {
            count.stamp_ = now;
            count.count_ = static_cast<std::size_t>(base + done.change);
            count.known_ = true;
        }
    } catch (const std::exception&) {
        // Counted again at the next value.
    }
}

}  // namespace pole
