#pragma once

#include "Platform/HttpsClient.h"
#include "Records/Database.h"

#include "support/HttpsTestServer.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pole::test {

inline constexpr const char* kApiKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// A data folder whose sync.ini names a loopback VESK test server trusted
// through the test's own certificate authority, and a configuration folder
// of the user's own for the credential key.
class SyncFixture : public ::testing::Test {
protected:
    SyncFixture() {
        writeSyncIni("/sync/");
        setReplies("{}");
    }

    void writeSyncIni(const std::string& basePath) const {
        writeFile(syncIni(),
                  fmt::format("Endpoint=https://localhost:{}{}\nApiKey={}\n", server.port(), basePath, kApiKey));
    }
    std::filesystem::path syncIni() const { return data / "sync.ini"; }

    // The server accepts the user DANA with the PIN 4321; conflicts and
    // replies are JSON objects as the test server's script takes them.
    void setReplies(const std::string& replies, const std::string& conflicts = "{}") const {
        server.setScript(fmt::format(R"({{"apiKey": "{}", "username": "DANA", "pin": "4321",
            "realName": "Dana Reyes", "conflicts": {}, "replies": {}}})",
                                     kApiKey, conflicts, replies));
    }

    std::vector<std::string> operations() const {
        std::vector<std::string> ops;
        for (const ServerRequest& request : server.requests()) ops.push_back(request.op);
        return ops;
    }

    // A records database in the data folder holding records with these pole numbers.
    Database& database(const std::vector<std::string>& poles = {"P-1", "P-2", "P-3"}) {
        if (!db) {
            db = std::make_unique<Database>(data / "inspections.sqlite3", "Dana Reyes", "Eastern Standard Time", false);
            for (const std::string& pole : poles) {
                Inspection record = db->createInspection(std::nullopt);
                record.poleNumber = pole;
                db->savePole(record);
            }
        }
        return *db;
    }

    HttpsTestServer server;
    TempDir data;
    TempDir config;
    ScopedEnv trust{kExtraCaFileVariable, server.caFile().c_str()};
    ScopedEnv configHome{"XDG_CONFIG_HOME", config.path().c_str()};
    std::unique_ptr<Database> db;
};

}  // namespace pole::test
