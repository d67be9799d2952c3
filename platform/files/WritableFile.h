#pragma once
// A file open for writing, handed out by a FileSystem. Bytes go in with
// append(); sync() asks the disk to keep what was written (fsync); close()
// ends it and reports a late write error. Destroying an open file closes it
// without syncing. One thread at a time.

#include <filesystem>
#include <string_view>

#include "platform/files/FileStatus.h"

class WritableFile {
public:
    explicit WritableFile(std::filesystem::path path) : m_path(std::move(path)) {}
    virtual ~WritableFile() = default;
    WritableFile(const WritableFile&) = delete;
    WritableFile& operator=(const WritableFile&) = delete;

    // The file's own name (for a temporary file, the name it was made under).
    const std::filesystem::path& path() const { return m_path; }

    // All of `bytes`, or a failure (a short write on a full disk is a failure).
    virtual FileStatus append(std::string_view bytes) = 0;
    virtual FileStatus sync() = 0;
    virtual FileStatus close() = 0;

private:
    std::filesystem::path m_path;
};
