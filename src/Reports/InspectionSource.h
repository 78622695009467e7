#pragma once

#include "Core/Inspection.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace pole {

class Database;

// The records an export reads, a batch at a time, so that what it holds does
// not grow with the number of records.
class InspectionSource {
public:
    virtual ~InspectionSource() = default;
    // The id of every record, ascending.
    virtual std::vector<std::int64_t> ids() const = 0;
    // The records of the ids, in the order given; throws "Inspection not
    // found" for an id no longer stored.
    virtual std::vector<Inspection> load(std::span<const std::int64_t> ids) const = 0;
    // The bytes of the record's decay diagram; empty when it names none or
    // the drawing cannot be read.
    virtual std::vector<std::uint8_t> drawing(const Inspection& record) const = 0;
};

// How many records an export reads at once.
inline constexpr std::size_t kInspectionBatch = 256;

// Calls visit with each record of the ids, in their order, reading them a
// batch at a time; the record may be moved from.
void forEachInspection(const InspectionSource& source, std::span<const std::int64_t> ids,
                       const std::function<void(Inspection&)>& visit);

// The records of the database, read when asked.
class DatabaseInspections final : public InspectionSource {
public:
    explicit DatabaseInspections(const Database& database) : database_(database) {}
    std::vector<std::int64_t> ids() const override;
    std::vector<Inspection> load(std::span<const std::int64_t> ids) const override;
    // The file in the media folder (or at the same place in it, for a copied
    // or moved data folder), else the bytes stored in the record.
    std::vector<std::uint8_t> drawing(const Inspection& record) const override;

private:
    const Database& database_;
};

// Records already in memory, each id once, for callers that hold them anyway.
class ListedInspections final : public InspectionSource {
public:
    explicit ListedInspections(std::vector<Inspection> records);
    std::vector<std::int64_t> ids() const override;
    std::vector<Inspection> load(std::span<const std::int64_t> ids) const override;
    // The regular file the record's path names, as its holder gave it.
    std::vector<std::uint8_t> drawing(const Inspection& record) const override;

private:
    std::vector<Inspection> records_;  // ascending id
};

}  // namespace pole
