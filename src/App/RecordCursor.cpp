#include "App/RecordCursor.h"

#include <algorithm>

namespace pole {

RecordCursor::RecordCursor(std::vector<Inspection> records, std::int64_t wantedId)
    : records_(std::move(records)) {
    std::stable_sort(records_.begin(), records_.end(),
                     [](const Inspection& a, const Inspection& b) { return a.id < b.id; });
    const auto found = std::find_if(records_.begin(), records_.end(),
                                    [wantedId](const Inspection& record) { return record.id == wantedId; });
    if (found != records_.end()) {
        index_ = static_cast<std::size_t>(found - records_.begin());
    }
}

const Inspection* RecordCursor::current() const {
    return records_.empty() ? nullptr : &records_[index_];
}

std::optional<std::int64_t> RecordCursor::next() const {
    if (index_ + 1 < records_.size()) {
        return records_[index_ + 1].id;
    }
    return std::nullopt;
}

std::optional<std::int64_t> RecordCursor::previous() const {
    if (index_ > 0 && index_ <= records_.size()) {
        return records_[index_ - 1].id;
    }
    return std::nullopt;
}

std::size_t countCompletedInspections(const std::vector<Inspection>& records) {
    return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), [](const Inspection& record) {
        return record.status == kStatusCompleted;
    }));
}

}  // namespace pole
