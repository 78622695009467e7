#include "Devices/GpsRawLog.h"

namespace pole {
namespace {

constexpr std::size_t kLogLines = 150;
constexpr std::size_t kLogLineLength = 1024;

}  // namespace

void appendRawLog(std::deque<std::string>& lines, std::string& partialLine, std::string_view bytes) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\r' || b == '\n') {
            if (partialLine.empty()) continue;
            lines.push_back(std::move(partialLine));
            partialLine.clear();
            while (lines.size() > kLogLines) lines.pop_front();
        } else if (b >= 0x20 && b <= 0x7E) {
            if (partialLine.size() < kLogLineLength) partialLine.push_back(c);
        } else if (partialLine.empty()) {
            partialLine = "[Non-ASCII input]";
        }
    }
}

}  // namespace pole
