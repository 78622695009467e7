#pragma once

#include "Core/Inspection.h"
#include "Records/Database.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pole {

// The records of the home screen, oldest first, and the one shown among them.
// There is no wrap-around: the first record has no previous one and the last
// no next one.
class RecordCursor {
public:
    // Sorts the records by id and shows the one with the wanted id, or the
    // oldest when none has it.
    RecordCursor(std::vector<Inspection> records, std::int64_t wantedId);
    // The same cursor from the database's answer for the wanted id
    // (Database::recordPlace), which holds one record instead of all of them.
    explicit RecordCursor(RecordPlace place);

    // The shown record; null when there are no records.
    const Inspection* current() const;
    std::optional<std::int64_t> next() const;
    std::optional<std::int64_t> previous() const;
    // The number of Completed records among all of them.
    std::size_t completed() const { return completed_; }

private:
    std::optional<Inspection> current_;
    std::optional<std::int64_t> previous_;
    std::optional<std::int64_t> next_;
    std::size_t completed_ = 0;
};

// The number of Completed records; Drafts do not count.
std::size_t countCompletedInspections(const std::vector<Inspection>& records);

}  // namespace pole
