// The sync message reader: every reply of the VESK Server and the opened
// content of sync-auth.dat pass through it. It gives a map whose written form
// reads back to the same map, or a std::runtime_error with one of its
// sentences.
#include "FuzzSupport.h"
#include "Sync/SyncMessage.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole::sync;
    const std::string text = pole::fuzz::inputText(data, size);
    try {
        const SyncMessage fields = decodeSyncMessage(text);
        FUZZ_CHECK(text.size() <= kSyncMessageLimit);
        FUZZ_CHECK(decodeSyncMessage(formatSyncMessage(fields)) == fields);
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    return 0;
}
