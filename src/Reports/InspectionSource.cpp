#include "Reports/InspectionSource.h"

#include "Core/Files.h"
#include "Core/MediaFiles.h"
#include "Core/Text.h"
#include "Records/Database.h"

#include <algorithm>
#include <stdexcept>

namespace pole {

void forEachInspection(const InspectionSource& source, std::span<const std::int64_t> ids,
                       const std::function<void(Inspection&)>& visit) {
    for (std::size_t first = 0; first < ids.size(); first += kInspectionBatch) {
        std::vector<Inspection> batch = source.load(ids.subspan(first, std::min(kInspectionBatch, ids.size() - first)));
        for (Inspection& record : batch) visit(record);
    }
}

std::vector<std::int64_t> DatabaseInspections::ids() const { return database_.inspectionIds(); }

std::vector<Inspection> DatabaseInspections::load(std::span<const std::int64_t> ids) const {
    std::vector<Inspection> records;
    records.reserve(ids.size());
    if (ids.empty()) return records;
    // Ascending ids with few gaps between them come from one range read; any
    // other list a record at a time, so that no record is read for nothing (a
    // row with pictures takes long to read past).
    const bool ascending = std::is_sorted(ids.begin(), ids.end());
    if (ascending && static_cast<std::uint64_t>(ids.back() - ids.front()) < ids.size() + ids.size() / 8) {
        std::vector<Inspection> range = database_.inspectionsBetween(ids.front(), ids.back());
        auto next = range.begin();
        for (const std::int64_t id : ids) {
            next = std::lower_bound(next, range.end(), id,
                                    [](const Inspection& record, std::int64_t wanted) { return record.id < wanted; });
            if (next == range.end() || next->id != id) throw std::runtime_error("Inspection not found");
            records.push_back(std::move(*next));
        }
        return records;
    }
    for (const std::int64_t id : ids) records.push_back(database_.loadInspection(id));
    return records;
}

std::vector<std::uint8_t> DatabaseInspections::drawing(const Inspection& record) const {
    try {
        return database_.drawing(record).value_or(std::vector<std::uint8_t>());
    } catch (const std::runtime_error&) {
        return {};  // the report notes the drawing as unavailable
    }
}

ListedInspections::ListedInspections(std::vector<Inspection> records) : records_(std::move(records)) {
    std::stable_sort(records_.begin(), records_.end(),
                     [](const Inspection& a, const Inspection& b) { return a.id < b.id; });
}

std::vector<std::int64_t> ListedInspections::ids() const {
    std::vector<std::int64_t> ids;
    ids.reserve(records_.size());
    for (const Inspection& record : records_) ids.push_back(record.id);
    return ids;
}

std::vector<Inspection> ListedInspections::load(std::span<const std::int64_t> ids) const {
    std::vector<Inspection> records;
    records.reserve(ids.size());
    for (const std::int64_t id : ids) {
        const auto found =
            std::lower_bound(records_.begin(), records_.end(), id,
                             [](const Inspection& record, std::int64_t wanted) { return record.id < wanted; });
        if (found == records_.end() || found->id != id) throw std::runtime_error("Inspection not found");
        records.push_back(*found);
    }
    return records;
}

std::vector<std::uint8_t> ListedInspections::drawing(const Inspection& record) const {
    const std::string& path = inspectionFieldValue(record, "drawing_path");
    if (path.empty() || !isValidUtf8(path)) return {};
    const std::filesystem::path file = pathFromUtf8(path);
    std::error_code error;
    // Only a regular file is opened: a pipe or a device would block the report.
    if (!std::filesystem::is_regular_file(file, error)) return {};
    try {
        return readImageFile(file);
    } catch (const std::runtime_error&) {
        return {};
    }
}

}  // namespace pole
