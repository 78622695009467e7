#pragma once

#include "Core/FileWriter.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pole::test {

// A power loss for everything the program writes under one folder, as
// SQLite's own crash tests make one. The writes go to the files as usual,
// that is to the system's cache; this writer, put in place of the program's
// for its scope, keeps apart what has been forced to disk: each file's bytes
// at its last flush, each folder's entries at its last flush, and all of the
// folder as it was when the writer began. When the power goes it writes, in
// a folder beside, the disk a restarted machine would find: of what was
// written since the last flush, every 512-byte sector and every folder entry
// is dropped, kept or torn as the seed decides (or all dropped), and from
// then on every write and flush the program asks fails, as nothing reaches a
// dead disk. Files are followed by their inode, so a rename or a delete
// since a folder's flush is undone too.
//
// A flush counts only when the system was asked to force the file or folder
// (fsync or fdatasync, which this writer's file puts in the C library's
// place) while the program flushed: a flush that answers success without
// forcing anything leaves the bytes as unflushed as before.
//
// SQLite's own file layer flushes the folder of a rollback journal or
// write-ahead log at that file's first flush; that is taken as done.
class PowerLoss final : public FileWriter {
public:
    // What a power loss does to the writes that were not forced to disk.
    enum class Loss {
        Everything,  // all gone: the disk holds exactly what was flushed
        Some,        // each sector and entry kept, dropped or (a sector) torn
    };

    struct Flush {
        FlushTarget kind;
        std::filesystem::path target;
        std::size_t call;  // the writer call it was, from 1
    };

    PowerLoss(std::filesystem::path root, unsigned seed, Loss loss);
    ~PowerLoss() override;
    PowerLoss(const PowerLoss&) = delete;
    PowerLoss& operator=(const PowerLoss&) = delete;

    // The power goes at the n-th call of the writer (a write or a flush,
    // counted from 1); that call fails already.
    void cutAtCall(std::size_t n);
    // Flush number n (from 1) is answered as done but forces nothing, as if
    // the program lacked it; the power then goes at the next mark.
    void dropFlush(std::size_t n);
    // The same for every flush the predicate picks; the power goes at the
    // next mark after the first.
    void dropFlushes(std::function<bool(const Flush&)> which);
    // The power goes at the n-th mark (counted from 1).
    void cutAtMark(std::size_t n);
    // The program has told the user that an operation is done.
    void mark();
    // The power goes now, unless it went already.
    void cutNow();

    bool isCut() const;
    // The calls of the writer before the power went (all of them while it is on).
    std::size_t calls() const;
    // Every flush the program asked for, in order, the dropped one included.
    std::vector<Flush> flushes() const;
    // What went wrong in the writer itself (it cannot throw); empty when nothing.
    std::string fault() const;

    // Once the power went and the program let go of its files: the disk the
    // power loss left takes the root's place, the root as it was moves to a
    // sibling "<root>.lost" (replacing one from before), and the writer this
    // one replaced is back in place.
    void restart();

    ssize_t write(const std::filesystem::path& file, std::size_t size,
                  CallRef<ssize_t(std::size_t)> put) noexcept override;
    int flush(const std::filesystem::path& target, FlushTarget kind, CallRef<int()> sync) noexcept override;

private:
    struct State;
    std::unique_ptr<State> state_;
    FileWriter* previous_;
};

}  // namespace pole::test
