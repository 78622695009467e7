#include "Devices/NmeaCapture.h"

#include <algorithm>

namespace pole {
namespace {

// The field at index of a sentence line, without the checksum; empty when
// the line has fewer fields.
std::string_view field(std::string_view line, std::size_t index) {
    const std::size_t star = line.find('*');
    if (star != std::string_view::npos) line = line.substr(0, star);
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t comma = line.find(',');
        if (comma == std::string_view::npos) return {};
        line.remove_prefix(comma + 1);
    }
    return line.substr(0, line.find(','));
}

// The address of a sentence with a talker, or empty.
std::string_view sentenceAddress(std::string_view line) {
    if (!line.starts_with('$')) return {};
    const std::string_view address = field(line.substr(1), 0);
    return address.size() == 5 ? address : std::string_view();
}

bool isPosition(std::string_view address) {
    const std::string_view type = address.substr(2);
    return type == "GGA" || type == "GNS" || type == "RMC" || type == "GLL";
}

// The time field of a sentence that carries one, or empty.
std::string_view sentenceTime(std::string_view line, std::string_view address) {
    if (address.empty()) return {};
    const std::string_view type = address.substr(2);
    if (type == "GLL") return field(line, 5);
    if (type == "GGA" || type == "GNS" || type == "RMC" || type == "GST" || type == "ZDA") return field(line, 1);
    return {};
}

}  // namespace

std::vector<NmeaEpoch> splitNmeaEpochs(std::string_view capture) {
    std::vector<NmeaEpoch> epochs;
    std::vector<std::string_view> positions;  // the position sentences' addresses in the epoch
    while (!capture.empty()) {
        const std::size_t end = capture.find('\n');
        const std::size_t length = end == std::string_view::npos ? capture.size() : end + 1;
        const std::string_view line = capture.substr(0, length);
        capture.remove_prefix(length);
        if (line.starts_with('#')) continue;
        const std::string_view address = sentenceAddress(line);
        const std::string_view time = sentenceTime(line, address);
        // Before a fix a receiver sends its sentences with empty times: a
        // position sentence the epoch holds already begins the next one,
        // unless it carries the epoch's own time.
        const bool position = !address.empty() && isPosition(address);
        const bool repeated = position && !epochs.empty() && (time.empty() || time != epochs.back().timeField) &&
                              std::find(positions.begin(), positions.end(), address) != positions.end();
        if (epochs.empty() || repeated ||
            (!time.empty() && !epochs.back().timeField.empty() && time != epochs.back().timeField)) {
            epochs.emplace_back();
            positions.clear();
        }
        if (position) positions.push_back(address);
        if (!time.empty() && epochs.back().timeField.empty()) epochs.back().timeField = time;
        epochs.back().bytes += line;
    }
    return epochs;
}

}  // namespace pole
