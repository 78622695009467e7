/*
 * Places one record between its neighbours, either by sorting a whole list here or by taking over
 * the answer the database worked out. Both constructors fill the same four members and the
 * accessors only read them, so stepping means building a new cursor with the id that next() or
 * previous() gave.
 */
#include "Inspection/RecordCursor.h"

#include <algorithm>

namespace pole {

RecordCursor::RecordCursor(std::vector<Inspection> records, std::int64_t wantedId) {
    std::stable_sort(records.begin(), records.end(),
                     [](const Inspection& a, const Inspection& b) { return a.id < b.id; });
    completed_ = countCompletedInspections(records);
    // An empty list leaves the record and both neighbours unset, so current() gives null.
    if (records.empty()) return;
    const auto found = std::find_if(records.begin(), records.end(),
                                    [wantedId](const Inspection& record) { return record.id == wantedId; });
    const std::size_t index = found != records.end() ? static_cast<std::size_t>(found - records.begin()) : 0;
    // Ids 3, 5 and 9 with 5 wanted give index 1, previous 3 and next 9. An unknown id falls back
    // to index 0: no previous, next 5.
    if (index > 0) previous_ = records[index - 1].id;
    if (index + 1 < records.size()) next_ = records[index + 1].id;
    current_ = std::move(records[index]);
}

RecordCursor::RecordCursor(RecordPlace place)
    : current_(std::move(place.record)),
      previous_(place.previousId),
      next_(place.nextId),
      completed_(place.completed) {}

const Inspection* RecordCursor::current() const { return current_ ? &*current_ : nullptr; }

std::optional<std::int64_t> RecordCursor::next() const { return next_; }

std::optional<std::int64_t> RecordCursor::previous() const { return previous_; }

std::size_t countCompletedInspections(const std::vector<Inspection>& records) {
    return static_cast<std::size_t>(std::count_if(
        records.begin(), records.end(), [](const Inspection& record) { return record.status == kStatusCompleted; }));
}

}  // namespace pole
