#include "platform/files/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/files/PosixFileSystem.h"

namespace {

std::atomic<FileSystem*> g_current{nullptr};

std::mutex g_dataFolderMutex;
std::filesystem::path g_dataFolder;

// Enough for any real pile of broken files, and a bound for a folder where
// every name is somehow taken.
constexpr int kMaxAsideNames = 1000;

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

std::filesystem::path asideName(const std::filesystem::path& file, std::string_view suffix, int n) {
    std::filesystem::path aside = file;
    aside += "." + std::string(suffix);
    if (n > 1) {
        aside += "-" + std::to_string(n);
    }
    return aside;
}

FileStatus withContext(const FileStatus& status, const std::string& what) {
    return FileStatus::failure(status.code(), what + ": " + status.message());
}

FileStatus linkRefused(const std::filesystem::path& path) {
    return FileStatus::failure(ELOOP, path.string() + " is a symbolic link, left as it is");
}

}  // namespace

FileSystem& FileSystem::current() {
    FileSystem* installed = g_current.load(std::memory_order_acquire);
    return installed ? *installed : posix();
}

FileSystem& FileSystem::posix() {
    static PosixFileSystem* fileSystem = new PosixFileSystem;  // used by threads until exit
    return *fileSystem;
}

ScopedFileSystem::ScopedFileSystem(FileSystem& fileSystem)
    : m_previous(g_current.exchange(&fileSystem, std::memory_order_acq_rel)) {}

ScopedFileSystem::~ScopedFileSystem() {
    g_current.store(m_previous, std::memory_order_release);
}

void FileSystem::setDataFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(g_dataFolderMutex);
    g_dataFolder = folder;
}

std::filesystem::path FileSystem::dataFolder() {
    std::lock_guard lock(g_dataFolderMutex);
    return g_dataFolder;
}

std::string FileSystem::dataFolderText() {
    std::lock_guard lock(g_dataFolderMutex);
    return g_dataFolder.native();
}

std::filesystem::path FileSystem::withDataFolderResolved(const std::filesystem::path& path) {
    const std::filesystem::path folder = dataFolder();
    if (folder.empty()) {
        return path;
    }
    const std::filesystem::path below = path.lexically_relative(folder);
    if (below.empty() || *below.begin() == "..") {
        return path;
    }
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(folder, ec);
    return ec ? path : resolved / below;
}

namespace {

// mkstemp fills the X's with letters and digits.
constexpr size_t kRandom = 6;

// What a temporary's name holds after ".<target's name>".
bool isTemporaryTail(std::string_view tail) {
    const std::string_view marker = FileSystem::kTemporaryMarker;
    if (tail.size() != 1 + marker.size() + 1 + kRandom || tail[0] != '.' ||
        tail.substr(1, marker.size()) != marker || tail[1 + marker.size()] != '.') {
        return false;
    }
    return std::all_of(tail.end() - kRandom, tail.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

}  // namespace

bool FileSystem::isTemporaryName(std::string_view name) {
    const size_t tail = 1 + kTemporaryMarker.size() + 1 + kRandom;
    // A dot, a target's name of at least one character, then the tail.
    return name.size() >= 1 + 1 + tail && name[0] == '.' && isTemporaryTail(name.substr(name.size() - tail));
}

bool FileSystem::isTemporaryFor(const std::filesystem::path& candidate, const std::filesystem::path& target) {
    if (folderOf(candidate) != folderOf(target)) {
        return false;
    }
    std::string name = candidate.filename().string();
    std::string prefix = "." + target.filename().string();
    return name.compare(0, prefix.size(), prefix) == 0 &&
           isTemporaryTail(std::string_view(name).substr(std::min(prefix.size(), name.size())));
}

FileStatus FileSystem::readFile(const std::filesystem::path& file, std::string* bytes, uint64_t maxBytes) {
    return read(file, maxBytes, ReadLimit::Refuse, bytes);
}

bool FileSystem::exists(const std::filesystem::path& path) {
    FileInfo ignored;
    return info(path, &ignored).ok();
}

bool FileSystem::isLink(const std::filesystem::path& path) {
    FileInfo found;
    FileStatus status = info(path, &found);
    return status.isLink() || (status && found.isLink);
}

FileStatus FileSystem::writeAtomically(const std::filesystem::path& file, std::string_view bytes,
                                       const WriteOptions& options) {
    // The rename would put the new file in the link's place.
    if (isLink(file)) {
        return withContext(linkRefused(file), "cannot write " + file.string());
    }
    std::filesystem::path folder = folderOf(file);
    if (options.createFolder) {
        // A real problem shows in the next step.
        createFolders(folder);
    }
    std::unique_ptr<WritableFile> temporary;
    FileStatus status = createTemporary(file, options.mode, &temporary);
    if (!status) {
        return withContext(status, "cannot write " + file.string());
    }
    status = temporary->append(bytes);
    if (status) {
        status = temporary->sync();
    }
    FileStatus closed = temporary->close();
    if (status) {
        status = closed;
    }
    if (status) {
        status = rename(temporary->path(), file);
    }
    if (!status) {
        remove(temporary->path());
        return withContext(status, "cannot write " + file.string());
    }
    status = syncFolder(folder);
    if (!status) {
        return withContext(status, "wrote " + file.string() + " but could not make it durable");
    }
    return FileStatus::success();
}

FileStatus FileSystem::renameToUniqueName(const std::filesystem::path& from,
                                          const std::filesystem::path& file, std::string_view suffix,
                                          std::filesystem::path* aside) {
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        std::filesystem::path candidate = asideName(file, suffix, n);
        FileStatus status = renameNoReplace(from, candidate);
        if (status.code() == EEXIST) {
            continue;
        }
        if (!status) {
            return status;
        }
        if (aside) {
            *aside = candidate;
        }
        // Only durability: without it a power cut brings back the old name,
        // which the next launch moves aside again.
        syncFolder(folderOf(file));
        return FileStatus::success();
    }
    return FileStatus::failure(EEXIST, "every name for keeping " + file.string() + " aside is taken");
}

FileStatus FileSystem::moveAside(const std::filesystem::path& file, std::string_view suffix,
                                 std::filesystem::path* aside) {
    FileStatus status = isLink(file) ? linkRefused(file) : renameToUniqueName(file, file, suffix, aside);
    return status ? status : withContext(status, "cannot move " + file.string() + " aside");
}

FileStatus FileSystem::copyAside(const std::filesystem::path& file, std::string_view suffix,
                                 std::filesystem::path* aside) {
    auto fail = [&](const FileStatus& status) {
        return withContext(status, "cannot keep a copy of " + file.string());
    };
    std::string bytes;
    FileStatus status = readFile(file, &bytes);
    if (!status) {
        return fail(status);
    }
    std::unique_ptr<WritableFile> copy;
    FileInfo original;
    mode_t mode = info(file, &original) ? original.mode : 0600;
    status = createTemporary(file, mode, &copy);
    if (!status) {
        return fail(status);
    }
    status = copy->append(bytes);
    if (status) {
        status = copy->sync();
    }
    FileStatus closed = copy->close();
    if (status) {
        status = closed;
    }
    if (status) {
        status = renameToUniqueName(copy->path(), file, suffix, aside);
    }
    if (!status) {
        remove(copy->path());
        return fail(status);
    }
    return status;
}

FileStatus FileSystem::appendToFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
    createFolders(folderOf(file));
    std::unique_ptr<WritableFile> opened;
    FileStatus status = openForAppend(file, mode, &opened);
    if (status) {
        status = opened->append(bytes);
        FileStatus closed = opened->close();
        if (status) {
            status = closed;
        }
    }
    return status ? status : withContext(status, "cannot append to " + file.string());
}

FileStatus FileSystem::removeTemporariesUnder(const std::filesystem::path& folder, size_t* removed) {
    // The app's folders nest a few levels; a deeper tree is none of ours.
    constexpr size_t kMaxLevels = 8;
    std::vector<std::pair<std::filesystem::path, size_t>> pending = {{folder, 0}};
    FileStatus result = FileStatus::success();
    while (!pending.empty()) {
        auto [at, level] = std::move(pending.back());
        pending.pop_back();
        std::vector<FolderEntry> entries;
        FileStatus listed = listFolder(at, &entries);
        if (!listed) {
            if (!listed.isMissing() && result) {
                result = listed;
            }
            continue;
        }
        for (const FolderEntry& entry : entries) {
            if (entry.type == FileType::Folder && level + 1 < kMaxLevels) {
                pending.emplace_back(at / entry.name, level + 1);
            } else if (entry.type == FileType::File && isTemporaryName(entry.name)) {
                if (FileStatus gone = remove(at / entry.name); !gone) {
                    result = result ? gone : result;
                } else if (removed) {
                    ++*removed;
                }
            }
        }
    }
    return result;
}
