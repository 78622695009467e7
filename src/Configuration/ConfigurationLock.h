#pragma once

#include <filesystem>

namespace pole {

// Serialises configuration changes among all processes of the user: the
// cross-process lock (Platform/CrossProcessLock.h) on
// "ZUNO-VESK-Configuration.lock" in the private runtime folder (else in the
// default data folder), tried once without waiting. The thread that
// holds it may take it again; any other thread or process is refused with
// "Another configuration operation is active.". A lock file that cannot be
// opened gives "Cannot lock configuration.".
class ConfigurationLock {
public:
    ConfigurationLock();
    ~ConfigurationLock();
    ConfigurationLock(const ConfigurationLock&) = delete;
    ConfigurationLock& operator=(const ConfigurationLock&) = delete;
};

// Where the lock file lives.
std::filesystem::path configurationLockPath();

}  // namespace pole
