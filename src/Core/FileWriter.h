#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <type_traits>
#include <utility>

#include <sys/types.h>

namespace pole {

// A call passed down for the length of one call: it refers to the callable,
// never copies or keeps it, and costs no allocation.
template <typename Signature>
class CallRef;

template <typename Result, typename... Arguments>
class CallRef<Result(Arguments...)> {
public:
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, CallRef> && std::is_invocable_r_v<Result, F&, Arguments...>)
        CallRef(F&& callable)
    noexcept  // NOLINT: stands in for the callable
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
          call_([](void* object, Arguments... arguments) -> Result {
              return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Arguments>(arguments)...);
          }) {}

    Result operator()(Arguments... arguments) const { return call_(object_, std::forward<Arguments>(arguments)...); }

private:
    void* object_;
    Result (*call_)(void*, Arguments...);
};

enum class FlushTarget { File, Folder };

// The one road by which the program's bytes reach files and are forced to
// disk: the safe replacements, the drawing bitmaps, the restored media and
// the records database all pass here, and so does clearing the media. The system writer does each step as
// asked; a test puts a writer in its place that runs out of space or counts
// the flushes.
class FileWriter {
public:
    virtual ~FileWriter() = default;

    // Writes the next bytes of the file with `put`, which writes at most the
    // count it is given and answers the count written, or -1 with errno set,
    // as write(2) does. Answers what `put` answered.
    virtual ssize_t write(const std::filesystem::path& file, std::size_t size,
                          CallRef<ssize_t(std::size_t)> put) noexcept {
        (void)file;
        return put(size);
    }

    // Forces a file's bytes, or a folder's entries, to disk with `sync`, which
    // answers 0, or -1 with errno set, as fsync(2) does.
    virtual int flush(const std::filesystem::path& target, FlushTarget kind, CallRef<int()> sync) noexcept {
        (void)target;
        (void)kind;
        return sync();
    }

    // Removes a file, or a folder with everything in it, with `erase`, which
    // answers 0, or -1 with errno set.
    virtual int remove(const std::filesystem::path& target, CallRef<int()> erase) noexcept {
        (void)target;
        return erase();
    }
};

// The writer in use: the system writer unless a test has put another in place.
FileWriter& currentFileWriter() noexcept;

// Puts the writer in place for the whole process (nullptr: the system writer
// again) and returns the one it replaces. The writer must outlive its use.
FileWriter* setCurrentFileWriter(FileWriter* writer) noexcept;

}  // namespace pole
