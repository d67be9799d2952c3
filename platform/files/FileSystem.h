#pragma once
// The one road from the app and its platform layers to files (the object
// store keeps SQLite's own I/O). A narrow seam: the primitives are virtual,
// the real ones are plain POSIX calls (PosixFileSystem), and a test puts a
// wrapper in front (FileSystemWrapper, FaultInjectingFileSystem) to fail the
// Nth write, rename or fsync, or to fill the disk.
//
// The rules every stored file follows are built once here, from the
// primitives, so a wrapper's faults reach every step of them:
// - writeAtomically: a temporary file beside the target (made with the
//   requested mode, so a private file is never readable by others, not even
//   for a moment), fsync of it, rename over the target, fsync of the folder.
//   A reader, or the next launch after a crash or power cut, finds the old
//   file or the new one, never a mix. When any step before the rename fails,
//   the old file is untouched and the temporary is removed. Temporaries are
//   named ".<target's name>.wayfel-tmp.XXXXXX": no other file has that
//   shape, so the launch's sweep (removeTemporariesUnder) removes only them.
// - moveAside: a file that can't be read is renamed beside itself under a
//   name no earlier file holds (<name>.<suffix>, then <name>.<suffix>-2,
//   -3...). An earlier file kept aside is never overwritten, even by another
//   process racing for the same name.
// - read and readFile take regular files only: a folder, a device or a pipe
//   at the path is an error, never a hang or an exception. What they hold is
//   bounded before a byte is read: readFile refuses a file larger than its
//   reader's bound by the size of the file it opened (EFBIG, isTooLarge()).
// - No symbolic link is followed. A primitive given a link acts on the link
//   itself or fails with ELOOP (isLink()): reads and opens, listings, folder
//   syncs and mode changes fail; info describes the link. Below the data
//   folder (setDataFolder) a link on the way to a path fails every primitive
//   the same way; the data folder itself is taken as given, links and all
//   (the user chose it). A link is none of the app's files: writeAtomically,
//   moveAside, copyAside and remove refuse one (ELOOP), so it is never
//   replaced, moved or deleted, and nothing is written through it.
//
// Failures come back as a FileStatus; nothing here throws or logs. A caller
// logs one line that says what it keeps doing (usually: carry on with what it
// holds in memory, and try again at the next write).
//
// Threads: every member may be called from any thread. The real file system
// holds no state; FaultInjectingFileSystem guards its own. The file system in
// use is swapped only by ScopedFileSystem, and the data folder set only, while
// no other thread is touching files (at launch, and at the start and end of a
// test).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/files/FileStatus.h"
#include "platform/files/WritableFile.h"

enum class FileType { File, Folder, Other };

struct FolderEntry {
    std::string name;
    FileType type = FileType::Other;  // a symbolic link is Other: it is not followed
};

struct FileInfo {
    FileType type = FileType::Other;
    uint64_t size = 0;
    mode_t mode = 0;      // the permission bits (0600)
    bool isLink = false;  // a symbolic link (type Other), described, not followed
};

// What read does with a file longer than the bytes it may hold.
enum class ReadLimit {
    Cut,     // holds the file's first maxBytes bytes
    Refuse,  // refuses the file (EFBIG) by its size, before a byte of it is read
};

struct WriteOptions {
    // Every stored file is private to the user unless a caller asks otherwise.
    mode_t mode = 0600;
    // A folder removed since launch is made again.
    bool createFolder = true;
};

class FileSystem {
public:
    // The one in use: the real file system unless a test installed another.
    static FileSystem& current();
    // The real one.
    static FileSystem& posix();

    FileSystem() = default;
    virtual ~FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // --- Primitives ---

    // The file's bytes, never more than `maxBytes` of them held (`limit` says
    // what a longer file gives; a file that grows while it is read is cut or
    // refused the same way). A missing file answers isMissing(), a link isLink().
    virtual FileStatus read(const std::filesystem::path& file, uint64_t maxBytes, ReadLimit limit,
                            std::string* bytes) = 0;
    // A new, empty file in `target`'s folder, named for it (see isTemporaryFor).
    virtual FileStatus createTemporary(const std::filesystem::path& target, mode_t mode,
                                       std::unique_ptr<WritableFile>* file) = 0;
    // Opens `file` for appending, creating it with `mode` when missing.
    virtual FileStatus openForAppend(const std::filesystem::path& file, mode_t mode,
                                     std::unique_ptr<WritableFile>* opened) = 0;
    // Replaces `to` when it exists.
    virtual FileStatus rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Fails with EEXIST when `to` exists (a link too); never replaces it.
    virtual FileStatus renameNoReplace(const std::filesystem::path& from,
                                       const std::filesystem::path& to) = 0;
    virtual FileStatus syncFolder(const std::filesystem::path& folder) = 0;
    // A file or an empty folder; a path that is already gone counts as
    // removed. A link is refused (ELOOP), not removed.
    virtual FileStatus remove(const std::filesystem::path& path) = 0;
    // The folder and any missing parents, each made 0700. A link standing as
    // the folder is refused (ELOOP), but for the data folder and the folders
    // above it, which are taken as they are.
    virtual FileStatus createFolders(const std::filesystem::path& folder) = 0;
    // Sorted by name, without "." and ".."; a link is typed Other.
    virtual FileStatus listFolder(const std::filesystem::path& folder, std::vector<FolderEntry>* entries) = 0;
    // What is at `path`, without following a final symbolic link (a link on
    // the way below the data folder: isLink()).
    virtual FileStatus info(const std::filesystem::path& path, FileInfo* info) = 0;
    virtual FileStatus setMode(const std::filesystem::path& path, mode_t mode) = 0;

    // --- Stored files, made of the primitives ---

    // The bound of readFile for a reader that sets none: no file the app
    // keeps or ships comes near it.
    static constexpr uint64_t kMaxFileSize = 16 * 1024 * 1024;

    // The whole file; one larger than `maxBytes` is refused by its size
    // (isTooLarge()) before any of it is read.
    FileStatus readFile(const std::filesystem::path& file, std::string* bytes,
                        uint64_t maxBytes = kMaxFileSize);

    // Replaces `file` whole, as described above.
    // When only the folder's fsync fails, the new file is in place but might
    // not survive a power cut: that is reported as a failure too.
    FileStatus writeAtomically(const std::filesystem::path& file, std::string_view bytes,
                               const WriteOptions& options = {});
    // Renames `file` aside under a unique name (see above), given in `aside`.
    FileStatus moveAside(const std::filesystem::path& file, std::string_view suffix,
                         std::filesystem::path* aside = nullptr);
    // Keeps a copy under the name moveAside would give, leaving `file` where it is.
    FileStatus copyAside(const std::filesystem::path& file, std::string_view suffix,
                         std::filesystem::path* aside = nullptr);
    // Adds `bytes` at the end of `file` (a log of events), creating it and its folder.
    FileStatus appendToFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode = 0600);
    // Something (of any type) is at `path`; false also when it can't be told.
    bool exists(const std::filesystem::path& path);
    // A symbolic link stands at `path`, or on the way to it below the data folder.
    bool isLink(const std::filesystem::path& path);

    // Removes what atomic writes (and copies kept aside) left in `folder` and
    // the folders below it when the process was killed between making a
    // temporary file and renaming it: regular files named as createTemporary
    // names them (see isTemporaryName); nothing else, whatever its name looks
    // like (".bashrc.backup" stays), and no symbolic link is followed. Only at
    // launch, before anything writes there: a write in progress would lose
    // its temporary. Counts what went in `removed`; a missing folder has
    // nothing to remove.
    FileStatus removeTemporariesUnder(const std::filesystem::path& folder, size_t* removed = nullptr);

    // The word in every temporary file's name that marks it as ours.
    static constexpr std::string_view kTemporaryMarker = "wayfel-tmp";
    // Whether `candidate` is a temporary file made for `target`
    // (".<target's name>.wayfel-tmp.XXXXXX" in the same folder).
    static bool isTemporaryFor(const std::filesystem::path& candidate, const std::filesystem::path& target);
    // Whether a file's name is one createTemporary gives:
    // ".<name>.wayfel-tmp.XXXXXX", the last six letters or digits.
    static bool isTemporaryName(std::string_view name);

    // The folder the app keeps its files in (the device's data folder), below
    // which no link is followed on the way to a path; empty (the start): none.
    static void setDataFolder(const std::filesystem::path& folder);
    static std::filesystem::path dataFolder();
    // Its text: what every file call compares against, without building a path.
    static std::string dataFolderText();
    // `path` with the data folder's own links resolved (below it, it is left
    // as it is): for a library's open that refuses a link anywhere on a path.
    static std::filesystem::path withDataFolderResolved(const std::filesystem::path& path);

private:
    FileStatus renameToUniqueName(const std::filesystem::path& from, const std::filesystem::path& file,
                                  std::string_view suffix, std::filesystem::path* aside);
};

// Tests: puts `fileSystem` in use for its lifetime, then restores the one
// before. Only while no other thread is touching files.
class ScopedFileSystem {
public:
    explicit ScopedFileSystem(FileSystem& fileSystem);
    ~ScopedFileSystem();
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

private:
    FileSystem* m_previous;
};
