#include "platform/files/PosixFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string reason(int code) {
    return std::error_code(code, std::generic_category()).message();
}

FileStatus failed(const char* step, const std::filesystem::path& path) {
    int code = errno;
    return FileStatus::failure(code, std::string(step) + " " + path.string() + ": " + reason(code));
}

FileStatus notFollowed(const char* step, const std::filesystem::path& path) {
    return FileStatus::failure(ELOOP,
                               std::string(step) + " " + path.string() + ": a symbolic link, not followed");
}

// The parts of a path's text as std::filesystem names them: "/" first for an
// absolute path, then its names, without the empty ones that doubled or
// trailing slashes leave. Views into `text`.
void partsOf(std::string_view text, std::vector<std::string_view>& parts) {
    parts.clear();
    parts.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '/')) + 1);
    if (!text.empty() && text.front() == '/') {
        parts.push_back("/");
    }
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('/', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > at) {
            parts.push_back(text.substr(at, end - at));
        }
        at = end + 1;
    }
}

// How a path lies against the data folder. Every file call asks: it reads
// the texts as they are, without building paths.
struct Placed {
    std::string dataFolder;
    size_t dataFolderParts = 0;
    std::vector<std::string_view> parts;  // the path's, views into its text
    bool below = false;                   // below the data folder
    bool given = false;                   // the data folder or a folder above it: taken as they are
};

Placed place(const std::filesystem::path& path) {
    Placed placed;
    placed.dataFolder = FileSystem::dataFolderText();
    std::vector<std::string_view> root;
    partsOf(placed.dataFolder, root);
    placed.dataFolderParts = root.size();
    partsOf(path.native(), placed.parts);
    if (root.empty()) {
        return placed;
    }
    const size_t common = std::min(root.size(), placed.parts.size());
    if (std::equal(placed.parts.begin(), placed.parts.begin() + static_cast<ptrdiff_t>(common),
                   root.begin())) {
        placed.below = placed.parts.size() > root.size();
        placed.given = !placed.below;
    }
    return placed;
}

// Below the data folder no link is followed on the way to a path: each
// folder between the data folder and the path's last part is looked at
// without following it (the last part is each call's own to refuse). The
// first one missing ends the walk: the call itself then fails, or makes it.
FileStatus linkOnTheWay(const char* step, const std::filesystem::path& path, const Placed& placed) {
    if (!placed.below) {
        return FileStatus::success();
    }
    std::string at = placed.dataFolder;
    for (size_t i = placed.dataFolderParts; i + 1 < placed.parts.size(); ++i) {
        if (at.empty() || at.back() != '/') {
            at += '/';
        }
        at += placed.parts[i];
        struct stat status {};
        if (::lstat(at.c_str(), &status) != 0) {
            break;
        }
        if (S_ISLNK(status.st_mode)) {
            return FileStatus::failure(ELOOP, std::string(step) + " " + path.string() + ": " + at +
                                                  " is a symbolic link, not followed");
        }
    }
    return FileStatus::success();
}

FileStatus linkOnTheWay(const char* step, const std::filesystem::path& path) {
    return linkOnTheWay(step, path, place(path));
}

bool isLinkAt(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// open() with O_NOFOLLOW, a link at the path told as such (with O_DIRECTORY
// Linux answers ENOTDIR for one, not ELOOP). The data folder and the folders
// above it are opened as they are.
FileStatus openNoFollow(const char* step, const std::filesystem::path& path, int flags, int* fd,
                        mode_t mode = 0) {
    const Placed placed = place(path);
    if (FileStatus onTheWay = linkOnTheWay(step, path, placed); !onTheWay) {
        return onTheWay;
    }
    const int noFollow = placed.given ? 0 : O_NOFOLLOW;
    *fd = ::open(path.c_str(), flags | O_CLOEXEC | noFollow, mode);
    if (*fd >= 0) {
        return FileStatus::success();
    }
    if (errno == ELOOP || (errno == ENOTDIR && isLinkAt(path))) {
        return notFollowed(step, path);
    }
    return failed(step, path);
}

FileType typeOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return FileType::File;
    }
    return S_ISDIR(mode) ? FileType::Folder : FileType::Other;
}

class PosixWritableFile : public WritableFile {
public:
    PosixWritableFile(std::filesystem::path path, int fd) : WritableFile(std::move(path)), m_fd(fd) {}
    ~PosixWritableFile() override {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    FileStatus append(std::string_view bytes) override {
        size_t written = 0;
        while (written < bytes.size()) {
            ssize_t n = ::write(m_fd, bytes.data() + written, bytes.size() - written);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return failed("write", path());
            }
            written += static_cast<size_t>(n);
        }
        return FileStatus::success();
    }

    FileStatus sync() override {
        while (::fsync(m_fd) != 0) {
            if (errno != EINTR) {
                return failed("fsync", path());
            }
        }
        return FileStatus::success();
    }

    FileStatus close() override {
        if (m_fd < 0) {
            return FileStatus::success();
        }
        int fd = m_fd;
        m_fd = -1;
        // Linux releases the descriptor even when close reports an error: no retry.
        if (::close(fd) != 0 && errno != EINTR) {
            return failed("close", path());
        }
        return FileStatus::success();
    }

private:
    int m_fd;
};

}  // namespace

FileStatus PosixFileSystem::read(const std::filesystem::path& file, uint64_t maxBytes, ReadLimit limit,
                                 std::string* bytes) {
    bytes->clear();
    // Non-blocking, so that a pipe at the path is refused below instead of
    // waiting for a writer; it changes nothing for a regular file.
    int fd = -1;
    if (FileStatus opened = openNoFollow("open", file, O_RDONLY | O_NONBLOCK, &fd); !opened) {
        return opened;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        FileStatus result = failed("stat", file);
        ::close(fd);
        return result;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        int code = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return FileStatus::failure(code, "read " + file.string() + ": not a regular file");
    }
    const auto tooLarge = [&](uint64_t size) {
        ::close(fd);
        bytes->clear();
        return FileStatus::failure(EFBIG, "read " + file.string() + ": " + std::to_string(size) +
                                              " bytes, more than the " + std::to_string(maxBytes) +
                                              " it may hold");
    };
    // The size of the file opened, so that no other file can stand in
    // between this look and the read.
    const auto size = static_cast<uint64_t>(status.st_size);
    if (limit == ReadLimit::Refuse && size > maxBytes) {
        return tooLarge(size);
    }
    bytes->reserve(static_cast<size_t>(std::min(size, maxBytes)));
    // One byte past the bound tells a file that grew since it was opened.
    const uint64_t wanted = limit == ReadLimit::Refuse && maxBytes < UINT64_MAX ? maxBytes + 1 : maxBytes;
    char buffer[65536];
    while (bytes->size() < wanted) {
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, wanted - bytes->size()));
        ssize_t n = ::read(fd, buffer, chunk);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            FileStatus result = failed("read", file);
            ::close(fd);
            bytes->clear();
            return result;
        }
        if (n == 0) {
            break;
        }
        bytes->append(buffer, static_cast<size_t>(n));
    }
    if (bytes->size() > maxBytes) {
        return tooLarge(bytes->size());
    }
    ::close(fd);
    return FileStatus::success();
}

FileStatus PosixFileSystem::createTemporary(const std::filesystem::path& target, mode_t mode,
                                            std::unique_ptr<WritableFile>* file) {
    if (FileStatus onTheWay = linkOnTheWay("create a file for", target); !onTheWay) {
        return onTheWay;
    }
    std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::string name =
        (folder / ("." + target.filename().string() + "." + std::string(kTemporaryMarker) + ".XXXXXX"))
            .string();
    // mkstemp makes the file 0600; a wider mode is set before anything is written.
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return failed("create a file in", folder);
    }
    if ((mode & 07777) != 0600 && ::fchmod(fd, mode & 07777) != 0) {
        FileStatus result = failed("set the mode of", name);
        ::close(fd);
        ::unlink(name.c_str());
        return result;
    }
    *file = std::make_unique<PosixWritableFile>(name, fd);
    return FileStatus::success();
}

FileStatus PosixFileSystem::openForAppend(const std::filesystem::path& file, mode_t mode,
                                          std::unique_ptr<WritableFile>* opened) {
    int fd = -1;
    if (FileStatus opened = openNoFollow("open", file, O_WRONLY | O_APPEND | O_CREAT, &fd, mode & 07777);
        !opened) {
        return opened;
    }
    *opened = std::make_unique<PosixWritableFile>(file, fd);
    return FileStatus::success();
}

FileStatus PosixFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    for (const auto& end : {from, to}) {
        if (FileStatus onTheWay = linkOnTheWay("rename", end); !onTheWay) {
            return onTheWay;
        }
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return failed("rename to", to);
    }
    return FileStatus::success();
}

FileStatus PosixFileSystem::renameNoReplace(const std::filesystem::path& from,
                                            const std::filesystem::path& to) {
    for (const auto& end : {from, to}) {
        if (FileStatus onTheWay = linkOnTheWay("rename", end); !onTheWay) {
            return onTheWay;
        }
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return FileStatus::success();
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return failed("rename to", to);
    }
    // A file system without RENAME_NOREPLACE: a hard link fails the same way
    // when the name is taken. (Folders can't be linked; they stay put.)
    if (::link(from.c_str(), to.c_str()) != 0) {
        return failed("rename to", to);
    }
    if (::unlink(from.c_str()) != 0) {
        FileStatus result = failed("remove", from);
        ::unlink(to.c_str());
        return result;
    }
    return FileStatus::success();
}

FileStatus PosixFileSystem::syncFolder(const std::filesystem::path& folder) {
    int fd = -1;
    if (FileStatus opened = openNoFollow("open", folder, O_RDONLY | O_DIRECTORY, &fd); !opened) {
        return opened;
    }
    while (::fsync(fd) != 0) {
        // Some file systems can't sync a folder; nothing more can be done there.
        if (errno == EINVAL) {
            break;
        }
        if (errno != EINTR) {
            FileStatus result = failed("fsync", folder);
            ::close(fd);
            return result;
        }
    }
    ::close(fd);
    return FileStatus::success();
}

FileStatus PosixFileSystem::remove(const std::filesystem::path& path) {
    if (FileStatus onTheWay = linkOnTheWay("remove", path); !onTheWay) {
        return onTheWay;
    }
    // A link is none of ours: it stays, whatever it points to.
    if (isLinkAt(path)) {
        return notFollowed("remove", path);
    }
    if (::remove(path.c_str()) != 0 && errno != ENOENT) {
        return failed("remove", path);
    }
    return FileStatus::success();
}

FileStatus PosixFileSystem::createFolders(const std::filesystem::path& folder) {
    // Each folder made here is the user's alone, like the files in it;
    // folders that already exist keep their mode.
    if (FileStatus onTheWay = linkOnTheWay("create", folder); !onTheWay) {
        return onTheWay;
    }
    std::filesystem::path made;
    for (const auto& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            return failed("create", made);
        }
    }
    // The data folder and those above it are taken as they are; elsewhere a
    // link in the folder's place is not followed.
    struct stat status {};
    if ((place(folder).given ? ::stat(folder.c_str(), &status) : ::lstat(folder.c_str(), &status)) != 0) {
        return failed("create", folder);
    }
    if (S_ISLNK(status.st_mode)) {
        return notFollowed("create", folder);
    }
    if (!S_ISDIR(status.st_mode)) {
        return FileStatus::failure(ENOTDIR, "create " + folder.string() + ": " + reason(ENOTDIR));
    }
    return FileStatus::success();
}

FileStatus PosixFileSystem::listFolder(const std::filesystem::path& folder,
                                       std::vector<FolderEntry>* entries) {
    entries->clear();
    int fd = -1;
    if (FileStatus opened = openNoFollow("list", folder, O_RDONLY | O_DIRECTORY, &fd); !opened) {
        return opened;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        FileStatus result = failed("list", folder);
        ::close(fd);
        return result;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                FileStatus result = failed("list", folder);
                ::closedir(dir);
                entries->clear();
                return result;
            }
            break;
        }
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        FileType type = FileType::Other;
        if (entry->d_type == DT_REG) {
            type = FileType::File;
        } else if (entry->d_type == DT_DIR) {
            type = FileType::Folder;
        } else if (entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
                type = typeOf(status.st_mode);
            }
        }
        entries->push_back({std::move(name), type});
    }
    ::closedir(dir);
    std::sort(entries->begin(), entries->end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return FileStatus::success();
}

FileStatus PosixFileSystem::info(const std::filesystem::path& path, FileInfo* info) {
    if (FileStatus onTheWay = linkOnTheWay("stat", path); !onTheWay) {
        return onTheWay;
    }
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return failed("stat", path);
    }
    info->type = typeOf(status.st_mode);
    info->isLink = S_ISLNK(status.st_mode);
    info->size = static_cast<uint64_t>(status.st_size);
    info->mode = status.st_mode & 07777;
    return FileStatus::success();
}

FileStatus PosixFileSystem::setMode(const std::filesystem::path& path, mode_t mode) {
    if (FileStatus onTheWay = linkOnTheWay("set the mode of", path); !onTheWay) {
        return onTheWay;
    }
    // chmod would change the mode of what a link points to.
    if (isLinkAt(path)) {
        return notFollowed("set the mode of", path);
    }
    if (::chmod(path.c_str(), mode & 07777) != 0) {
        return failed("set the mode of", path);
    }
    return FileStatus::success();
}
