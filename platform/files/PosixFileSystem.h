#pragma once
// The real file system: each primitive is the POSIX call of the same name,
// retried on EINTR. Holds no state; any thread.

#include "platform/files/FileSystem.h"

class PosixFileSystem : public FileSystem {
public:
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
    FileStatus createFolders(const std::filesystem::path& folder) override;
    FileStatus listFolder(const std::filesystem::path& folder, std::vector<FolderEntry>* entries) override;
    FileStatus info(const std::filesystem::path& path, FileInfo* info) override;
    FileStatus setMode(const std::filesystem::path& path, mode_t mode) override;
};
