#pragma once
// Forwards every primitive to another file system, so that a test double
// overrides only what it changes. The composite operations (writeAtomically,
// moveAside...) stay FileSystem's own and so run through the overrides.
// Thread rules are the target's.

#include "platform/files/FileSystem.h"

class FileSystemWrapper : public FileSystem {
public:
    explicit FileSystemWrapper(FileSystem& target) : m_target(target) {}

    FileSystem& target() const { return m_target; }

    FileStatus read(const std::filesystem::path& file, uint64_t maxBytes, ReadLimit limit,
                    std::string* bytes) override {
        return m_target.read(file, maxBytes, limit, bytes);
    }
    FileStatus createTemporary(const std::filesystem::path& target, mode_t mode,
                               std::unique_ptr<WritableFile>* file) override {
        return m_target.createTemporary(target, mode, file);
    }
    FileStatus openForAppend(const std::filesystem::path& file, mode_t mode,
                             std::unique_ptr<WritableFile>* opened) override {
        return m_target.openForAppend(file, mode, opened);
    }
    FileStatus rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return m_target.rename(from, to);
    }
    FileStatus renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return m_target.renameNoReplace(from, to);
    }
    FileStatus syncFolder(const std::filesystem::path& folder) override {
        return m_target.syncFolder(folder);
    }
    FileStatus remove(const std::filesystem::path& path) override { return m_target.remove(path); }
    FileStatus createFolders(const std::filesystem::path& folder) override {
        return m_target.createFolders(folder);
    }
    FileStatus listFolder(const std::filesystem::path& folder, std::vector<FolderEntry>* entries) override {
        return m_target.listFolder(folder, entries);
    }
    FileStatus info(const std::filesystem::path& path, FileInfo* info) override {
        return m_target.info(path, info);
    }
    FileStatus setMode(const std::filesystem::path& path, mode_t mode) override {
        return m_target.setMode(path, mode);
    }

private:
    FileSystem& m_target;
};
