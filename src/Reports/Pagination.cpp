#include "Reports/Pagination.h"

#include <map>
#include <optional>
#include <tuple>

namespace pole::reports {

namespace {

// Rows share a page only when all of these agree; a direction counts only
// beside its number.
using PageKey = std::tuple<std::string, std::string, std::optional<std::int32_t>, std::string,
                           std::optional<std::int32_t>, std::string, std::optional<std::int32_t>, std::string>;

PageKey pageKey(const PagePlace& place) {
    return {place.date,        place.mapNumber,      place.township, place.townshipDirection,
            place.rangeNumber, place.rangeDirection, place.section,  place.side};
}

struct JobGroup {
    std::string jobNumber;
    std::vector<Page> pages;
    std::map<PageKey, std::size_t> latestPage;  // index into pages
};

}  // namespace

PagePlace pagePlace(const Inspection& record) {
    const Header& header = record.header;
    return {header.jobNumber,
            record.createdLocal.substr(0, 10),
            header.mapNumber,
            header.township,
            header.township ? header.townshipDirection : std::string(),
            header.rangeNumber,
            header.rangeNumber ? header.rangeDirection : std::string(),
            header.section,
            header.side};
}

std::vector<Page> paginatePlaces(const std::vector<PagePlace>& places) {
    std::vector<JobGroup> groups;
    std::map<std::string, std::size_t> groupOfJob;
    for (std::uint64_t index = 0; index < places.size(); ++index) {
        const std::string& job = places[index].jobNumber;
        const auto [found, added] = groupOfJob.try_emplace(job, groups.size());
        if (added) groups.push_back({job, {}, {}});
        JobGroup& group = groups[found->second];

        const PageKey key = pageKey(places[index]);
        const auto latest = group.latestPage.find(key);
        if (latest == group.latestPage.end() || group.pages[latest->second].rows.size() >= kRowsPerPage) {
            group.latestPage[key] = group.pages.size();
            group.pages.push_back({job, {index}, 0, 0});
        } else {
            group.pages[latest->second].rows.push_back(index);
        }
    }

    std::vector<Page> pages;
    for (JobGroup& group : groups) {
        for (std::size_t i = 0; i < group.pages.size(); ++i) {
            group.pages[i].number = i + 1;
            group.pages[i].count = group.pages.size();
            pages.push_back(std::move(group.pages[i]));
        }
    }
    return pages;
}

}  // namespace pole::reports
