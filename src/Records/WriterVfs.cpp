#include "Records/WriterVfs.h"

#include "Core/FileWriter.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <utility>

namespace pole {

namespace {

constexpr const char* kName = "orlantic-writer";

// One open file: the system layer's file lies right behind it in the same
// allocation, sized by the system layer's szOsFile.
struct WrappedFile {
    sqlite3_file base;
    sqlite3_file* real;
    std::filesystem::path path;
};

sqlite3_vfs* systemVfs = nullptr;

sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<WrappedFile*>(file)->real; }

constexpr std::size_t realOffset() {
    constexpr std::size_t align = alignof(std::max_align_t);
    return (sizeof(WrappedFile) + align - 1) / align * align;
}

int fileClose(sqlite3_file* file) {
    auto* wrapped = reinterpret_cast<WrappedFile*>(file);
    const int rc = wrapped->real->pMethods->xClose(wrapped->real);
    wrapped->~WrappedFile();
    return rc;
}

// The observer of this thread's reads, if any.
thread_local const std::function<bool(std::uint64_t)>* readObserver = nullptr;

int fileRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    const int rc = real(file)->pMethods->xRead(real(file), data, amount, offset);
    if (readObserver != nullptr && amount > 0 && !(*readObserver)(static_cast<std::uint64_t>(amount))) {
        return SQLITE_IOERR_READ;
    }
    return rc;
}

// Written in the pieces the writer lets through; a refused piece is reported
// as the system layer reports the same errno.
int fileWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    auto* wrapped = reinterpret_cast<WrappedFile*>(file);
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    const auto size = static_cast<std::size_t>(amount);
    while (done < size) {
        int rc = SQLITE_OK;
        const ssize_t n = currentFileWriter().write(wrapped->path, size - done, [&](std::size_t count) -> ssize_t {
            rc = wrapped->real->pMethods->xWrite(wrapped->real, bytes + done, static_cast<int>(count),
                                                 offset + static_cast<sqlite3_int64>(done));
            return rc == SQLITE_OK ? static_cast<ssize_t>(count) : -1;
        });
        if (rc != SQLITE_OK) return rc;
        if (n <= 0) return errno == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
        done += static_cast<std::size_t>(n);
    }
    return SQLITE_OK;
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size) { return real(file)->pMethods->xTruncate(real(file), size); }

int fileSync(sqlite3_file* file, int flags) {
    auto* wrapped = reinterpret_cast<WrappedFile*>(file);
    int rc = SQLITE_OK;
    const int result = currentFileWriter().flush(wrapped->path, FlushTarget::File, [&] {
        rc = wrapped->real->pMethods->xSync(wrapped->real, flags);
        return rc == SQLITE_OK ? 0 : -1;
    });
    if (rc != SQLITE_OK) return rc;
    return result == 0 ? SQLITE_OK : SQLITE_IOERR_FSYNC;
}

int fileSize(sqlite3_file* file, sqlite3_int64* size) { return real(file)->pMethods->xFileSize(real(file), size); }
int fileLock(sqlite3_file* file, int level) { return real(file)->pMethods->xLock(real(file), level); }
int fileUnlock(sqlite3_file* file, int level) { return real(file)->pMethods->xUnlock(real(file), level); }
int fileCheckReservedLock(sqlite3_file* file, int* out) {
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}
int fileControl(sqlite3_file* file, int op, void* argument) {
    return real(file)->pMethods->xFileControl(real(file), op, argument);
}
int fileSectorSize(sqlite3_file* file) { return real(file)->pMethods->xSectorSize(real(file)); }
// The system layer claims "power-safe overwrite": that a write cut by a power
// loss changes no byte outside the range written. A disk that writes whole
// sectors (or larger flash pages) by reading, changing and writing them back
// can lose the flushed bytes that share a sector with the torn write, and the
// program cannot know which kind of disk it runs on (memory cards and cheap
// flash among them). Without the claim SQLite pads each synced commit of the
// log to a whole sector, so that the next commit never writes into a sector
// that holds a committed frame.
int fileDeviceCharacteristics(sqlite3_file* file) {
    return real(file)->pMethods->xDeviceCharacteristics(real(file)) & ~SQLITE_IOCAP_POWERSAFE_OVERWRITE;
}
int fileShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    return real(file)->pMethods->xShmMap(real(file), region, size, extend, out);
}
int fileShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* file) { real(file)->pMethods->xShmBarrier(real(file)); }
int fileShmUnmap(sqlite3_file* file, int deleteFlag) { return real(file)->pMethods->xShmUnmap(real(file), deleteFlag); }
int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return real(file)->pMethods->xFetch(real(file), offset, amount, out);
}
int fileUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return real(file)->pMethods->xUnfetch(real(file), offset, page);
}

// The methods of the wrapped file for each version of the system layer's
// file methods: what the system file lacks, the wrapper lacks too.
constexpr sqlite3_io_methods methodsOfVersion(int version) {
    sqlite3_io_methods methods{};
    methods.iVersion = version;
    methods.xClose = fileClose;
    methods.xRead = fileRead;
    methods.xWrite = fileWrite;
    methods.xTruncate = fileTruncate;
    methods.xSync = fileSync;
    methods.xFileSize = fileSize;
    methods.xLock = fileLock;
    methods.xUnlock = fileUnlock;
    methods.xCheckReservedLock = fileCheckReservedLock;
    methods.xFileControl = fileControl;
    methods.xSectorSize = fileSectorSize;
    methods.xDeviceCharacteristics = fileDeviceCharacteristics;
    if (version >= 2) {
        methods.xShmMap = fileShmMap;
        methods.xShmLock = fileShmLock;
        methods.xShmBarrier = fileShmBarrier;
        methods.xShmUnmap = fileShmUnmap;
    }
    if (version >= 3) {
        methods.xFetch = fileFetch;
        methods.xUnfetch = fileUnfetch;
    }
    return methods;
}

const sqlite3_io_methods kMethods[] = {methodsOfVersion(1), methodsOfVersion(2), methodsOfVersion(3)};

int vfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* wrapped = new (file) WrappedFile{};
    wrapped->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + realOffset());
    try {
        if (name != nullptr) wrapped->path = name;
    } catch (...) {
        wrapped->~WrappedFile();
        file->pMethods = nullptr;
        return SQLITE_NOMEM;
    }
    const int rc = systemVfs->xOpen(systemVfs, name, wrapped->real, flags, outFlags);
    const sqlite3_io_methods* methods = wrapped->real->pMethods;
    if (methods == nullptr) {
        // Nothing is open: SQLite calls no xClose.
        wrapped->~WrappedFile();
        file->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    const int version = methods->iVersion < 1 ? 1 : methods->iVersion > 3 ? 3 : methods->iVersion;
    file->pMethods = &kMethods[version - 1];
    return rc;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncFolder) {
    return systemVfs->xDelete(systemVfs, name, syncFolder);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return systemVfs->xAccess(systemVfs, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return systemVfs->xFullPathname(systemVfs, name, size, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return systemVfs->xDlOpen(systemVfs, name); }
void vfsDlError(sqlite3_vfs*, int size, char* out) { systemVfs->xDlError(systemVfs, size, out); }
void (*vfsDlSym(sqlite3_vfs*, void* library, const char* symbol))(void) {
    return systemVfs->xDlSym(systemVfs, library, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* library) { systemVfs->xDlClose(systemVfs, library); }
int vfsRandomness(sqlite3_vfs*, int size, char* out) { return systemVfs->xRandomness(systemVfs, size, out); }
int vfsSleep(sqlite3_vfs*, int microseconds) { return systemVfs->xSleep(systemVfs, microseconds); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return systemVfs->xCurrentTime(systemVfs, out); }
int vfsGetLastError(sqlite3_vfs*, int size, char* out) { return systemVfs->xGetLastError(systemVfs, size, out); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return systemVfs->xCurrentTimeInt64(systemVfs, out); }
int vfsSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
    return systemVfs->xSetSystemCall(systemVfs, name, call);
}
sqlite3_syscall_ptr vfsGetSystemCall(sqlite3_vfs*, const char* name) {
    return systemVfs->xGetSystemCall(systemVfs, name);
}
const char* vfsNextSystemCall(sqlite3_vfs*, const char* name) { return systemVfs->xNextSystemCall(systemVfs, name); }

sqlite3_vfs* registerVfs() {
    systemVfs = sqlite3_vfs_find(nullptr);
    if (systemVfs == nullptr || systemVfs->iVersion < 3) throw std::runtime_error("Cannot open the records database.");
    static sqlite3_vfs vfs{};
    vfs.iVersion = 3;
    vfs.szOsFile = static_cast<int>(realOffset()) + systemVfs->szOsFile;
    vfs.mxPathname = systemVfs->mxPathname;
    vfs.zName = kName;
    vfs.xOpen = vfsOpen;
    vfs.xDelete = vfsDelete;
    vfs.xAccess = vfsAccess;
    vfs.xFullPathname = vfsFullPathname;
    vfs.xDlOpen = vfsDlOpen;
    vfs.xDlError = vfsDlError;
    vfs.xDlSym = vfsDlSym;
    vfs.xDlClose = vfsDlClose;
    vfs.xRandomness = vfsRandomness;
    vfs.xSleep = vfsSleep;
    vfs.xCurrentTime = vfsCurrentTime;
    vfs.xGetLastError = vfsGetLastError;
    vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    vfs.xSetSystemCall = vfsSetSystemCall;
    vfs.xGetSystemCall = vfsGetSystemCall;
    vfs.xNextSystemCall = vfsNextSystemCall;
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) throw std::runtime_error("Cannot open the records database.");
    return &vfs;
}

}  // namespace

ReadObserver::ReadObserver(std::function<bool(std::uint64_t)> onRead) : onRead_(std::move(onRead)) {
    readObserver = &onRead_;
}

ReadObserver::~ReadObserver() { readObserver = nullptr; }

const char* recordsVfsName() {
    static const sqlite3_vfs* registered = registerVfs();
    return registered->zName;
}

}  // namespace pole
