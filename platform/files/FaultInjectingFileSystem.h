#pragma once
// Tests: a file system that fails on purpose. It forwards to another one
// (the real one by default) and makes the Nth call of an operation fail with
// a chosen errno, every call of it, or every write with ENOSPC as on a full
// disk. Faults may be limited to one file: then only calls on that file, or
// on a temporary file made for it, count (a rename counts when either end
// matches; a folder's fsync, when the file named is the folder). Install it with ScopedFileSystem.
//
// Threads: any thread; faults and counts are guarded by one mutex. The files
// it hands out must not outlive it.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/files/FileSystemWrapper.h"

enum class FileOperation {
    Read,        // read, readFile
    Create,      // createTemporary, openForAppend
    Write,       // WritableFile::append
    Sync,        // WritableFile::sync: a file's fsync
    Rename,      // rename, renameNoReplace
    SyncFolder,  // syncFolder
    Remove,
    List,
};

class FaultInjectingFileSystem : public FileSystemWrapper {
public:
    explicit FaultInjectingFileSystem(FileSystem& target = FileSystem::posix());

    // The nth call of `operation` from now on (1: the next one) fails with `error`.
    void failNth(FileOperation operation, int nth, int error = EIO, std::filesystem::path file = {});
    // Every call of `operation` fails with `error` until clearFaults().
    void failAlways(FileOperation operation, int error = EIO, std::filesystem::path file = {});
    // While full, every write fails with ENOSPC and writes nothing.
    void setDiskFull(bool full);
    void clearFaults();
    // Calls of `operation` so far, failed ones included.
    int calls(FileOperation operation) const;
    // Calls that were made to fail so far.
    int failures() const;
    // The most bytes one read has handed back so far.
    uint64_t largestRead() const;

    FileStatus read(const std::filesystem::path& file, uint64_t maxBytes, ReadLimit limit,
                    std::string* bytes) override;
    FileStatus createTemporary(const std::filesystem::path& target, mode_t mode,
                               std::unique_ptr<WritableFile>* file) override;
    FileStatus openForAppend(const std::filesystem::path& file, mode_t mode,
                             std::unique_ptr<WritableFile>* opened) override;
    FileStatus rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    FileStatus renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) override;
    FileStatus syncFolder(const std::filesystem::path& folder) override;
    FileStatus remove(const std::filesystem::path& path) override;
    FileStatus listFolder(const std::filesystem::path& folder, std::vector<FolderEntry>* entries) override;

private:
    class FaultyFile;  // what createTemporary and openForAppend hand out

    // The fault due for this call, if any (ok() when the call may go ahead).
    FileStatus check(FileOperation operation, const std::filesystem::path& path,
                     const std::filesystem::path& other = {});

    struct Fault {
        FileOperation operation;
        int countdown;  // 0: every call
        int error;
        std::filesystem::path file;
    };

    static bool matches(const Fault& fault, const std::filesystem::path& path);
    std::unique_ptr<WritableFile> wrap(std::unique_ptr<WritableFile> file);

    mutable std::mutex m_mutex;
    std::vector<Fault> m_faults;
    bool m_diskFull = false;
    static constexpr int kOperations = static_cast<int>(FileOperation::List) + 1;
    int m_calls[kOperations] = {};
    int m_failures = 0;
    uint64_t m_largestRead = 0;
};
