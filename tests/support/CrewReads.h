#pragma once

#include "support/Gate.h"

#include <QCoreApplication>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <string_view>

namespace pole::test {

// Statements of the crew's table run on the connection, held at the gate when
// a worker thread runs them and noted when the window's thread does, while it
// lives.
class CrewReads {
public:
    explicit CrewReads(sqlite3* connection) : connection_(connection) {
        sqlite3_trace_v2(connection_, SQLITE_TRACE_STMT, &CrewReads::noted, this);
    }
    ~CrewReads() {
        gate.release();
        sqlite3_trace_v2(connection_, 0, nullptr, nullptr);
    }
    CrewReads(const CrewReads&) = delete;
    CrewReads& operator=(const CrewReads&) = delete;

    int onWindowThread() const { return onWindowThread_.load(); }
    Gate gate;

private:
    static int noted(unsigned, void* self, void* statement, void*) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql == nullptr || std::string_view(sql).find("timesheet_employees") == std::string_view::npos) return 0;
        auto* reads = static_cast<CrewReads*>(self);
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ++reads->onWindowThread_;
        } else {
            reads->gate.pass();
        }
        return 0;
    }

    sqlite3* connection_;
    std::atomic<int> onWindowThread_{0};
};

}  // namespace pole::test
