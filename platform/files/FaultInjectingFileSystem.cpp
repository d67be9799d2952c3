#include "platform/files/FaultInjectingFileSystem.h"

#include <algorithm>
#include <system_error>

namespace {

const char* stepName(FileOperation operation) {
    switch (operation) {
        case FileOperation::Read:
            return "read";
        case FileOperation::Create:
            return "create";
        case FileOperation::Write:
            return "write";
        case FileOperation::Sync:
            return "fsync";
        case FileOperation::Rename:
            return "rename";
        case FileOperation::SyncFolder:
            return "fsync the folder";
        case FileOperation::Remove:
            return "remove";
        case FileOperation::List:
            return "list";
    }
    return "use";
}

}  // namespace

class FaultInjectingFileSystem::FaultyFile : public WritableFile {
public:
    FaultyFile(std::unique_ptr<WritableFile> file, FaultInjectingFileSystem& owner)
        : WritableFile(file->path()), m_file(std::move(file)), m_owner(owner) {}

    FileStatus append(std::string_view bytes) override {
        FileStatus fault = m_owner.check(FileOperation::Write, path());
        return fault ? m_file->append(bytes) : fault;
    }
    FileStatus sync() override {
        FileStatus fault = m_owner.check(FileOperation::Sync, path());
        return fault ? m_file->sync() : fault;
    }
    FileStatus close() override { return m_file->close(); }

private:
    std::unique_ptr<WritableFile> m_file;
    FaultInjectingFileSystem& m_owner;
};

FaultInjectingFileSystem::FaultInjectingFileSystem(FileSystem& target) : FileSystemWrapper(target) {}

void FaultInjectingFileSystem::failNth(FileOperation operation, int nth, int error,
                                       std::filesystem::path file) {
    std::lock_guard lock(m_mutex);
    m_faults.push_back({operation, nth < 1 ? 1 : nth, error, std::move(file)});
}

void FaultInjectingFileSystem::failAlways(FileOperation operation, int error, std::filesystem::path file) {
    std::lock_guard lock(m_mutex);
    m_faults.push_back({operation, 0, error, std::move(file)});
}

void FaultInjectingFileSystem::setDiskFull(bool full) {
    std::lock_guard lock(m_mutex);
    m_diskFull = full;
}

void FaultInjectingFileSystem::clearFaults() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
    m_diskFull = false;
}

int FaultInjectingFileSystem::calls(FileOperation operation) const {
    std::lock_guard lock(m_mutex);
    return m_calls[static_cast<int>(operation)];
}

int FaultInjectingFileSystem::failures() const {
    std::lock_guard lock(m_mutex);
    return m_failures;
}

uint64_t FaultInjectingFileSystem::largestRead() const {
    std::lock_guard lock(m_mutex);
    return m_largestRead;
}

bool FaultInjectingFileSystem::matches(const Fault& fault, const std::filesystem::path& path) {
    return fault.file.empty() || path == fault.file || FileSystem::isTemporaryFor(path, fault.file);
}

FileStatus FaultInjectingFileSystem::check(FileOperation operation, const std::filesystem::path& path,
                                           const std::filesystem::path& other) {
    std::lock_guard lock(m_mutex);
    ++m_calls[static_cast<int>(operation)];
    int error = 0;
    if (operation == FileOperation::Write && m_diskFull) {
        error = ENOSPC;
    }
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->operation != operation || !(matches(*it, path) || (!other.empty() && matches(*it, other)))) {
            continue;
        }
        if (it->countdown == 0) {
            error = error ? error : it->error;
        } else if (--it->countdown == 0) {
            error = error ? error : it->error;
            m_faults.erase(it);
            break;
        }
    }
    if (error == 0) {
        return FileStatus::success();
    }
    ++m_failures;
    return FileStatus::failure(error, std::string(stepName(operation)) + " " + path.string() + ": " +
                                          std::error_code(error, std::generic_category()).message() +
                                          " (injected)");
}

std::unique_ptr<WritableFile> FaultInjectingFileSystem::wrap(std::unique_ptr<WritableFile> file) {
    return std::make_unique<FaultyFile>(std::move(file), *this);
}

FileStatus FaultInjectingFileSystem::read(const std::filesystem::path& file, uint64_t maxBytes,
                                          ReadLimit limit, std::string* bytes) {
    FileStatus fault = check(FileOperation::Read, file);
    if (!fault) {
        bytes->clear();
        return fault;
    }
    FileStatus read = FileSystemWrapper::read(file, maxBytes, limit, bytes);
    std::lock_guard lock(m_mutex);
    m_largestRead = std::max<uint64_t>(m_largestRead, bytes->size());
    return read;
}

FileStatus FaultInjectingFileSystem::createTemporary(const std::filesystem::path& target, mode_t mode,
                                                     std::unique_ptr<WritableFile>* file) {
    FileStatus status = check(FileOperation::Create, target);
    if (status) {
        status = FileSystemWrapper::createTemporary(target, mode, file);
    }
    if (status) {
        *file = wrap(std::move(*file));
    }
    return status;
}

FileStatus FaultInjectingFileSystem::openForAppend(const std::filesystem::path& file, mode_t mode,
                                                   std::unique_ptr<WritableFile>* opened) {
    FileStatus status = check(FileOperation::Create, file);
    if (status) {
        status = FileSystemWrapper::openForAppend(file, mode, opened);
    }
    if (status) {
        *opened = wrap(std::move(*opened));
    }
    return status;
}

FileStatus FaultInjectingFileSystem::rename(const std::filesystem::path& from,
                                            const std::filesystem::path& to) {
    FileStatus fault = check(FileOperation::Rename, to, from);
    return fault ? FileSystemWrapper::rename(from, to) : fault;
}

FileStatus FaultInjectingFileSystem::renameNoReplace(const std::filesystem::path& from,
                                                     const std::filesystem::path& to) {
    FileStatus fault = check(FileOperation::Rename, to, from);
    return fault ? FileSystemWrapper::renameNoReplace(from, to) : fault;
}

FileStatus FaultInjectingFileSystem::syncFolder(const std::filesystem::path& folder) {
    FileStatus fault = check(FileOperation::SyncFolder, folder);
    return fault ? FileSystemWrapper::syncFolder(folder) : fault;
}

FileStatus FaultInjectingFileSystem::remove(const std::filesystem::path& path) {
    FileStatus fault = check(FileOperation::Remove, path);
    return fault ? FileSystemWrapper::remove(path) : fault;
}

FileStatus FaultInjectingFileSystem::listFolder(const std::filesystem::path& folder,
                                                std::vector<FolderEntry>* entries) {
    FileStatus fault = check(FileOperation::List, folder);
    if (!fault) {
        entries->clear();
        return fault;
    }
    return FileSystemWrapper::listFolder(folder, entries);
}
