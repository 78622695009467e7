#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;

namespace pole {

class StatementCache;

// The number of Completed records, kept beside the connection that writes
// them, so that the home screen shows it without counting the table on every
// visit. It is counted from the table once, and again only when a change it
// was not told of may have happened since:
// - a commit by another connection (PRAGMA data_version moves on);
// - a copy of another file onto this one, as the restore makes (SQLite's
//   backup moves PRAGMA schema_version on; so does any change of the schema);
// - a row changed on this connection outside a tracked write (the connection's
//   total of changed rows moves on), such as the tables of a library above.
// The record writes of Database tell it what they change through a Write.
class CompletedCount {
public:
    CompletedCount(sqlite3* connection, StatementCache& statements) noexcept;
    CompletedCount(const CompletedCount&) = delete;
    CompletedCount& operator=(const CompletedCount&) = delete;

    // The count as committed; inside a write transaction of this connection,
    // as that transaction sees it (counted, not kept).
    std::size_t value();

    // One tracked record write. Open it once the write's savepoint is open,
    // before its first statement, and commit it with the change it made to
    // the count once the savepoint has committed. Writes nest like their
    // savepoints: a committed inner write's change joins the outer one's, an
    // inner write that does not commit drops its own and its inner writes'
    // changes, and the sum is applied when the outermost write commits its
    // transaction. Rows changed and rolled back make the next value count.
    class Write {
    public:
        explicit Write(CompletedCount& count) noexcept;
        ~Write();
        Write(const Write&) = delete;
        Write& operator=(const Write&) = delete;

        // The write added `change` Completed records (negative: removed them).
        void commit(std::int64_t change) noexcept;
        // The write deleted every record; what follows counts from 0.
        void commitEmptied() noexcept;

    private:
        void finish() noexcept;

        CompletedCount& count_;
        bool committed_ = false;
    };

private:
    // What moves on when the file changes in a way no tracked write told of.
    struct Stamp {
        std::int64_t dataVersion = 0;
        std::int64_t schemaVersion = 0;
        std::int64_t changes = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp() const;

    sqlite3* connection_;
    StatementCache& statements_;
    std::mutex mutex_;
    bool known_ = false;  // count_ is the committed count while the file still shows stamp_
    std::size_t count_ = 0;
    Stamp stamp_;
    // The tracked writes open now, outermost first, each with what it and its
    // committed inner writes changed: a difference, or a count from 0 once
    // one of them emptied the table.
    struct Level {
        bool emptied = false;
        std::int64_t change = 0;
    };
    std::vector<Level> levels_;
    std::optional<Stamp> begun_;  // the file's stamp when the outermost write began
    bool trusted_ = false;        // the count was known and current then
};

}  // namespace pole
