#include "Sync/SyncMessage.h"

#include "Core/Text.h"

#include <stdexcept>
#include <string_view>

namespace pole::sync {

namespace {

constexpr std::string_view kHeader = "VESK-SYNC-1\n";

}  // namespace

std::string formatSyncMessage(const SyncMessage& fields) {
    std::string text(kHeader);
    for (const auto& [name, value] : fields) {
        text += toLowerHex(name);
        text += '=';
        text += toLowerHex(value);
        text += '\n';
    }
    return text;
}

SyncMessage decodeSyncMessage(const std::string& text) {
    if (text.size() > kSyncMessageLimit || text.size() < kHeader.size() ||
        std::string_view(text).substr(0, kHeader.size()) != kHeader) {
        throw std::runtime_error("Invalid sync response.");
    }
    SyncMessage fields;
    const std::string_view body = std::string_view(text).substr(kHeader.size());
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view line = body.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = line.find('=');
        if (line.empty() || equals == std::string_view::npos) throw std::runtime_error("Malformed sync message.");
        std::string name = decodeHex(line.substr(0, equals));
        std::string value = decodeHex(line.substr(equals + 1));
        if (!fields.emplace(std::move(name), std::move(value)).second) {
            throw std::runtime_error("Duplicate sync field.");
        }
    }
    return fields;
}

std::string requireSyncField(const SyncMessage& fields, const std::string& name) {
    const auto found = fields.find(name);
    if (found == fields.end()) throw std::runtime_error("Missing sync field: " + name);
    return found->second;
}

}  // namespace pole::sync
