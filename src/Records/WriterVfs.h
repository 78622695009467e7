#pragma once

#include <cstdint>
#include <functional>

namespace pole {

// The name of the SQLite file layer every records connection that writes is
// opened with: the system's own layer, with each write and flush of the
// database, its journal and its log passed through the current FileWriter, so
// that a failing disk reaches the records code as it would from the system.
// Registered on first use.
const char* recordsVfsName();

// While it lives, hears of every read that the records connections make on
// this thread, with the bytes read: a check that reads a whole file through
// in one statement (the integrity check) tells its progress from them. The
// callback runs inside SQLite's read and must not throw; when it returns
// false the read fails (SQLITE_IOERR_READ), which ends the statement. One per
// thread at a time.
class ReadObserver {
public:
    explicit ReadObserver(std::function<bool(std::uint64_t bytes)> onRead);
    ~ReadObserver();
    ReadObserver(const ReadObserver&) = delete;
    ReadObserver& operator=(const ReadObserver&) = delete;

private:
    std::function<bool(std::uint64_t)> onRead_;
};

}  // namespace pole
