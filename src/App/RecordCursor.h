#pragma once

#include "Core/Inspection.h"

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

    // The shown record; null when there are no records.
    const Inspection* current() const;
    std::optional<std::int64_t> next() const;
    std::optional<std::int64_t> previous() const;

    const std::vector<Inspection>& records() const { return records_; }
    std::size_t index() const { return index_; }

private:
    std::vector<Inspection> records_;
    std::size_t index_ = 0;
};

// The number of Completed records; Drafts do not count.
std::size_t countCompletedInspections(const std::vector<Inspection>& records);

}  // namespace pole
