#pragma once

#include "Reports/AccessEngine.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pole::test {

// What the recording engine was told and what it should do; shared by the
// engine and every object it hands out.
struct FakeAccessScript {
    // One line per call, in order: "create ADOX.Catalog",
    // "catalog.Create(\"Provider=...\")", "recordset.Fields get()",
    // "fields[\"Pole\"].Value put(\"P1\")". The GUIDs of temporary names
    // read {GUID}, the folder given below reads <dir>.
    std::vector<std::string> log;
    std::string folder;

    // Classes and providers this machine lacks.
    std::set<std::string> missingClasses;
    std::set<std::string> missingProviders;
    // A provider that fails leaves a partial file behind.
    bool failedCreateLeavesFile = true;
    // The call (counted from 1, creations included) that fails with
    // "Injected engine failure.", and a member that answers with nothing
    // where an object is expected.
    std::size_t failAtCall = 0;
    std::string emptyMember;
    // The size the database file has once closed.
    std::optional<std::uintmax_t> finishedSize;

    // Counters of the run.
    std::size_t calls = 0;
    int liveObjects = 0;
    std::vector<int> liveObjectsAtCreate;
    std::vector<std::string> loadedFiles;  // the bytes of every attachment file
};

// An engine that records every call and plays an Access database engine
// just far enough for the export: it makes the database file, checks that
// attachment files exist when loaded, and sizes the finished file.
class FakeAccessEngine final : public AccessEngine {
public:
    explicit FakeAccessEngine(std::shared_ptr<FakeAccessScript> script) : script_(std::move(script)) {}
    std::shared_ptr<AccessObject> create(std::string_view className) override;

private:
    std::shared_ptr<FakeAccessScript> script_;
    // Both classes reach the same file: the one the catalog made.
    std::shared_ptr<std::filesystem::path> database_ = std::make_shared<std::filesystem::path>();
};

}  // namespace pole::test
