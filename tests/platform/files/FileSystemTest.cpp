#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files/FaultInjectingFileSystem.h"
#include "platform/files/FileSystem.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WayfelTest.h"

namespace {

namespace fs = std::filesystem;

class FileSystemTest : public WayfelTest {
protected:
    FaultInjectingFileSystem files;
    ScopedFileSystem installed{files};

    fs::path folder() { return dataDir() / "files"; }
    fs::path file() { return folder() / "stored.json"; }

    std::string bytesOf(const fs::path& path) {
        std::string bytes;
        EXPECT_TRUE(FileSystem::posix().readFile(path, &bytes)) << path;
        return bytes;
    }
    std::vector<std::string> names() {
        std::vector<FolderEntry> entries;
        EXPECT_TRUE(files.listFolder(folder(), &entries));
        std::vector<std::string> out;
        for (const auto& entry : entries) {
            out.push_back(entry.name);
        }
        return out;
    }
};

TEST_F(FileSystemTest, CurrentIsTheInstalledOneUntilTheScopeEnds) {
    EXPECT_EQ(&FileSystem::current(), &files);
    {
        FaultInjectingFileSystem inner;
        ScopedFileSystem scope(inner);
        EXPECT_EQ(&FileSystem::current(), &inner);
    }
    EXPECT_EQ(&FileSystem::current(), &files);
}

TEST_F(FileSystemTest, AFailedStepOfAnAtomicWriteLeavesTheOldFileAndNoTemporary) {
    struct Case {
        const char* name;
        FileOperation operation;
        int error;
    };
    const Case cases[] = {
        {"no room for a new file", FileOperation::Create, ENOSPC},
        {"write", FileOperation::Write, EIO},
        {"full disk", FileOperation::Write, ENOSPC},
        {"fsync", FileOperation::Sync, EIO},
        {"rename", FileOperation::Rename, EACCES},
    };
    ASSERT_TRUE(files.writeAtomically(file(), "old"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error == ENOSPC && c.operation == FileOperation::Write) {
            files.setDiskFull(true);
        } else {
            files.failNth(c.operation, 1, c.error);
        }
        FileStatus status = files.writeAtomically(file(), "new and longer");
        EXPECT_FALSE(status);
        EXPECT_EQ(status.code(), c.error);
        EXPECT_NE(status.message().find(file().string()), std::string::npos) << status.message();
        EXPECT_EQ(bytesOf(file()), "old");
        EXPECT_EQ(names(), std::vector<std::string>{"stored.json"});
        files.clearFaults();
    }
    EXPECT_TRUE(files.writeAtomically(file(), "new"));
    EXPECT_EQ(bytesOf(file()), "new");
}

TEST_F(FileSystemTest, AtomicWritesSyncTheFileThenTheFolderAndSetTheMode) {
    ASSERT_TRUE(files.writeAtomically(file(), "private"));
    ASSERT_TRUE(files.writeAtomically(folder() / "shared.png", "png", WriteOptions{.mode = 0644}));
    EXPECT_EQ(files.calls(FileOperation::Sync), 2);
    EXPECT_EQ(files.calls(FileOperation::SyncFolder), 2);
    FileInfo info;
    ASSERT_TRUE(files.info(file(), &info));
    EXPECT_EQ(info.mode, 0600u);
    ASSERT_TRUE(files.info(folder() / "shared.png", &info));
    EXPECT_EQ(info.mode, 0644u);

    // The new file is in place, but a power cut could still take it back: that is no success.
    files.failNth(FileOperation::SyncFolder, 1);
    FileStatus status = files.writeAtomically(file(), "not yet durable");
    EXPECT_FALSE(status);
    EXPECT_EQ(bytesOf(file()), "not yet durable");

    // A folder that isn't there is made, unless the caller says not to.
    EXPECT_TRUE(files.writeAtomically(dataDir() / "new" / "folder" / "f", "x"));
    EXPECT_TRUE(files.writeAtomically(dataDir() / "other" / "f", "x", {.createFolder = false}).isMissing());
}

// Folders the app makes are the user's alone, like its files, whatever the umask.
TEST_F(FileSystemTest, FoldersAreMadeForTheUserAlone) {
    const mode_t umaskBefore = ::umask(022);
    ASSERT_TRUE(files.createFolders(folder() / "a" / "b"));
    ASSERT_TRUE(files.writeAtomically(folder() / "c" / "f", "x"));
    ::umask(umaskBefore);
    for (const auto& made : {folder(), folder() / "a", folder() / "a" / "b", folder() / "c"}) {
        FileInfo info;
        ASSERT_TRUE(files.info(made, &info)) << made;
        EXPECT_EQ(info.mode, 0700u) << made;
    }
    // Something else in the way is an error.
    ASSERT_TRUE(files.writeAtomically(folder() / "plain", "x"));
    EXPECT_EQ(files.createFolders(folder() / "plain").code(), ENOTDIR);
    EXPECT_EQ(files.createFolders(folder() / "plain" / "below").code(), ENOTDIR);
}

TEST_F(FileSystemTest, FilesKeptAsideNeverReplaceOneKeptBefore) {
    ASSERT_TRUE(files.writeAtomically(file(), "first"));
    fs::path aside;
    ASSERT_TRUE(files.moveAside(file(), "corrupt", &aside));
    EXPECT_EQ(aside, folder() / "stored.json.corrupt");

    // Another process took the next name meanwhile.
    ASSERT_TRUE(files.writeAtomically(folder() / "stored.json.corrupt-2", "someone else's"));
    ASSERT_TRUE(files.writeAtomically(file(), "second"));
    ASSERT_TRUE(files.moveAside(file(), "corrupt", &aside));
    EXPECT_EQ(aside, folder() / "stored.json.corrupt-3");

    // A folder in the file's place goes aside the same way.
    fs::create_directory(file());
    ASSERT_TRUE(files.moveAside(file(), "corrupt", &aside));
    EXPECT_EQ(aside, folder() / "stored.json.corrupt-4");
    EXPECT_TRUE(fs::is_directory(aside));

    EXPECT_EQ(bytesOf(folder() / "stored.json.corrupt"), "first");
    EXPECT_EQ(bytesOf(folder() / "stored.json.corrupt-2"), "someone else's");
    EXPECT_EQ(bytesOf(folder() / "stored.json.corrupt-3"), "second");
    EXPECT_TRUE(files.moveAside(file(), "corrupt").isMissing());

    // A copy goes under the next free name and leaves the file where it was.
    ASSERT_TRUE(files.writeAtomically(file(), "third"));
    ASSERT_TRUE(files.copyAside(file(), "corrupt", &aside));
    EXPECT_EQ(aside, folder() / "stored.json.corrupt-5");
    EXPECT_EQ(bytesOf(aside), "third");
    EXPECT_EQ(bytesOf(file()), "third");

    // When the move itself fails, the file stays where it is.
    files.failNth(FileOperation::Rename, 1, EROFS);
    EXPECT_EQ(files.moveAside(file(), "corrupt").code(), EROFS);
    EXPECT_EQ(bytesOf(file()), "third");
}

TEST_F(FileSystemTest, OnlyRegularFilesAreRead) {
    std::string bytes = "stale";
    EXPECT_TRUE(files.readFile(file(), &bytes).isMissing());
    EXPECT_TRUE(files.readFile(dataDir() / "Documents" / "x" / "y", &bytes).isMissing());

    fs::create_directories(file());
    FileStatus status = files.readFile(file(), &bytes);
    EXPECT_EQ(status.code(), EISDIR);
    EXPECT_FALSE(status.isMissing());
    fs::remove(file());

    // A pipe is refused at once instead of waiting for a writer.
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    EXPECT_FALSE(files.readFile(file(), &bytes));
    EXPECT_TRUE(bytes.empty());
    fs::remove(file());

    ASSERT_TRUE(files.writeAtomically(file(), "0123456789"));
    ASSERT_TRUE(files.read(file(), 4, ReadLimit::Cut, &bytes));
    EXPECT_EQ(bytes, "0123");
    files.failNth(FileOperation::Read, 1, EIO);
    EXPECT_EQ(files.readFile(file(), &bytes).code(), EIO);
    ASSERT_TRUE(files.readFile(file(), &bytes));
    EXPECT_EQ(bytes, "0123456789");
}

TEST_F(FileSystemTest, FolderListingsAreSortedAndTyped) {
    ASSERT_TRUE(files.writeAtomically(folder() / "b", "x"));
    ASSERT_TRUE(files.writeAtomically(folder() / "a", "x"));
    ASSERT_TRUE(files.createFolders(folder() / "c"));
    fs::create_symlink(folder() / "a", folder() / "d");
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(files.listFolder(folder(), &entries));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "a");
    EXPECT_EQ(entries[0].type, FileType::File);
    EXPECT_EQ(entries[2].name, "c");
    EXPECT_EQ(entries[2].type, FileType::Folder);
    EXPECT_EQ(entries[3].type, FileType::Other);
    EXPECT_TRUE(files.listFolder(dataDir() / "none", &entries).isMissing());

    EXPECT_TRUE(files.remove(folder() / "a"));
    EXPECT_TRUE(files.remove(folder() / "a")) << "already gone counts as removed";
    EXPECT_FALSE(files.exists(folder() / "a"));
}

TEST_F(FileSystemTest, FaultsCountCallsFromNowAndCanBeLimitedToOneFile) {
    fs::path other = folder() / "other.json";
    files.failNth(FileOperation::Write, 2, EIO, file());
    EXPECT_TRUE(files.writeAtomically(other, "a"));
    EXPECT_TRUE(files.writeAtomically(file(), "a")) << "the first write of the file goes through";
    EXPECT_TRUE(files.writeAtomically(other, "b"));
    EXPECT_FALSE(files.writeAtomically(file(), "b")) << "its second write fails";
    EXPECT_TRUE(files.writeAtomically(file(), "c")) << "a fault fires once";
    EXPECT_EQ(files.calls(FileOperation::Write), 5);
    EXPECT_EQ(files.failures(), 1);

    files.failAlways(FileOperation::Rename, EACCES, file());
    EXPECT_FALSE(files.writeAtomically(file(), "d"));
    EXPECT_FALSE(files.moveAside(file(), "corrupt"));
    EXPECT_TRUE(files.writeAtomically(other, "d"));
    files.clearFaults();
    EXPECT_TRUE(files.writeAtomically(file(), "d"));

    // Appending takes the same faults.
    files.setDiskFull(true);
    EXPECT_TRUE(files.appendToFile(folder() / "log", "line\n").isDiskFull());
    files.setDiskFull(false);
    EXPECT_TRUE(files.appendToFile(folder() / "log", "line\n"));
    EXPECT_TRUE(files.appendToFile(folder() / "log", "line\n"));
    EXPECT_EQ(bytesOf(folder() / "log"), "line\nline\n");
}

// Only files named as createTemporary names them go, in the folder and the
// folders below it; a link is never followed. A user's own files named like
// a temporary of another program stay, whatever their name.
TEST_F(FileSystemTest, TemporariesOfInterruptedWritesAreRemovedAndNothingElse) {
    const struct {
        const char* path;
        bool removed;
    } cases[] = {
        {".stored.json.wayfel-tmp.a1B2c3", true},
        {"sub/.Bookmarks.wayfel-tmp.Zz9999", true},
        {"sub/deeper/.x.wayfel-tmp.000000", true},
        {".bashrc.backup", false},
        {".vimrc.before", false},
        {"projects/site/.env.backup", false},
        {"Documents/.thesis.draft2", false},
        {".stored.json.a1B2c3", false},
        {".stored.json.wayfel-tmp.short", false},
        {".stored.json.wayfel-tmp.a1B2c3d", false},
        {".stored.json.wayfel-tmp.ab-cd!", false},
        {".stored.json.wayfel-tmpXa1B2c3", false},
        {"stored.json.wayfel-tmp.a1B2c3", false},
        {"..wayfel-tmp.a1B2c3", false},
        {".wayfel-tmp.a1B2c3", false},
        {"stored.json", false},
    };
    for (const auto& c : cases) {
        fs::create_directories((folder() / c.path).parent_path());
        ASSERT_TRUE(FileSystem::posix().writeAtomically(folder() / c.path, c.path));
    }
    fs::create_directory(folder() / ".folder.wayfel-tmp.abcdef");
    fs::path outside = dataDir() / "outside";
    fs::create_directory(outside);
    ASSERT_TRUE(FileSystem::posix().writeAtomically(outside / ".other.wayfel-tmp.abcdef", "not below"));
    fs::create_directory_symlink(outside, folder() / "link");
    fs::create_symlink(outside / ".other.wayfel-tmp.abcdef", folder() / ".link.wayfel-tmp.abcdef");

    size_t removed = 0;
    ASSERT_TRUE(files.removeTemporariesUnder(folder(), &removed));
    EXPECT_EQ(removed, 3u);
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(folder() / c.path), !c.removed) << c.path;
    }
    EXPECT_TRUE(fs::is_directory(folder() / ".folder.wayfel-tmp.abcdef"));
    EXPECT_TRUE(fs::is_symlink(folder() / ".link.wayfel-tmp.abcdef"));
    EXPECT_TRUE(fs::exists(outside / ".other.wayfel-tmp.abcdef"));

    // A folder that isn't there holds nothing to remove.
    EXPECT_TRUE(files.removeTemporariesUnder(dataDir() / "missing"));
}

// What an atomic write or a copy kept aside leaves when cut short is a name
// the sweep knows, and only it.
TEST_F(FileSystemTest, TemporariesAreNamedForTheirTargetWithOurMarker) {
    ASSERT_TRUE(files.createFolders(folder()));
    std::unique_ptr<WritableFile> temporary;
    ASSERT_TRUE(files.createTemporary(file(), 0600, &temporary));
    const std::string name = temporary->path().filename().string();
    EXPECT_TRUE(name.starts_with(".stored.json.wayfel-tmp.")) << name;
    EXPECT_TRUE(FileSystem::isTemporaryName(name)) << name;
    EXPECT_TRUE(FileSystem::isTemporaryFor(temporary->path(), file()));
    EXPECT_FALSE(FileSystem::isTemporaryFor(temporary->path(), folder() / "stored"));
    EXPECT_FALSE(FileSystem::isTemporaryFor(folder() / ".stored.json.a1B2c3", file()));
    temporary->close();
    size_t removed = 0;
    ASSERT_TRUE(files.removeTemporariesUnder(dataDir(), &removed));
    EXPECT_EQ(removed, 1u);
}

// No link is followed: what stands at a path as a link is neither read nor
// written through, replaced, moved, removed nor changed, and below the data
// folder a link on the way is not followed either. The data folder itself
// may be reached through one.
TEST_F(FileSystemTest, LinksAreNeverFollowedNorReplaced) {
    const fs::path outside = dataDir() / "outside";
    fs::create_directories(outside);
    ASSERT_TRUE(FileSystem::posix().writeAtomically(outside / "target", "outside"));
    ASSERT_TRUE(FileSystem::posix().setMode(outside / "target", 0644));
    ASSERT_TRUE(files.createFolders(folder()));
    fs::create_symlink(outside / "target", file());
    const auto untouched = [&] {
        EXPECT_TRUE(fs::is_symlink(file()));
        EXPECT_EQ(fs::read_symlink(file()), outside / "target");
        EXPECT_EQ(bytesOf(outside / "target"), "outside");
        EXPECT_EQ(fs::status(outside / "target").permissions(), fs::perms(0644));
        EXPECT_EQ(names(), std::vector<std::string>{"stored.json"}) << "nothing left beside it";
    };

    std::string bytes;
    EXPECT_TRUE(files.readFile(file(), &bytes).isLink());
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(files.read(file(), 4, ReadLimit::Cut, &bytes).isLink());
    EXPECT_TRUE(files.writeAtomically(file(), "written through").isLink());
    EXPECT_TRUE(files.appendToFile(file(), "appended").isLink());
    EXPECT_TRUE(files.moveAside(file(), "corrupt").isLink());
    EXPECT_TRUE(files.copyAside(file(), "corrupt").isLink());
    EXPECT_TRUE(files.remove(file()).isLink());
    EXPECT_TRUE(files.setMode(file(), 0600).isLink());
    FileInfo info;
    ASSERT_TRUE(files.info(file(), &info));
    EXPECT_TRUE(info.isLink);
    EXPECT_EQ(info.type, FileType::Other);
    EXPECT_TRUE(files.isLink(file()));
    untouched();

    // A folder of ours that is a link, below the data folder.
    fs::create_directory_symlink(outside, folder() / "linked");
    std::vector<FolderEntry> entries;
    EXPECT_TRUE(files.listFolder(folder() / "linked", &entries).isLink());
    EXPECT_TRUE(files.createFolders(folder() / "linked").isLink());
    EXPECT_TRUE(files.createFolders(folder() / "linked" / "below").isLink());
    EXPECT_TRUE(files.readFile(folder() / "linked" / "target", &bytes).isLink());
    EXPECT_TRUE(files.writeAtomically(folder() / "linked" / "target", "written through").isLink());
    EXPECT_TRUE(files.writeAtomically(folder() / "linked" / "new", "written through").isLink());
    EXPECT_TRUE(files.info(folder() / "linked" / "target", &info).isLink());
    EXPECT_TRUE(files.isLink(folder() / "linked" / "target"));
    EXPECT_TRUE(files.remove(folder() / "linked" / "target").isLink());
    EXPECT_TRUE(files.moveAside(folder() / "linked" / "target", "corrupt").isLink());
    EXPECT_EQ(bytesOf(outside / "target"), "outside");
    EXPECT_FALSE(fs::exists(outside / "new"));
    EXPECT_TRUE(fs::is_symlink(folder() / "linked"));

    // However the paths are spelled: doubled slashes, a data folder given with a trailing slash.
    EXPECT_TRUE(files.readFile(folder().string() + "//linked///target", &bytes).isLink());
    FileSystem::setDataFolder(dataDir().string() + "/");
    EXPECT_TRUE(files.writeAtomically(folder() / "linked" / "new", "written through").isLink());
    EXPECT_TRUE(files.createFolders(folder() / "linked" / "below").isLink());
    FileSystem::setDataFolder(dataDir());
    EXPECT_FALSE(fs::exists(outside / "new"));

    // The data folder reached through a link works as any other.
    const fs::path linkedData = outside / "data";
    fs::create_directory_symlink(dataDir(), linkedData);
    FileSystem::setDataFolder(linkedData);
    EXPECT_TRUE(files.writeAtomically(linkedData / "files" / "plain", "ours"));
    EXPECT_TRUE(files.readFile(linkedData / "files" / "plain", &bytes));
    EXPECT_EQ(bytes, "ours");
    EXPECT_TRUE(files.createFolders(linkedData / "made"));
    EXPECT_TRUE(files.createFolders(linkedData));
    EXPECT_TRUE(files.listFolder(linkedData, &entries));
    EXPECT_TRUE(files.syncFolder(linkedData));
    EXPECT_TRUE(files.removeTemporariesUnder(linkedData));
    EXPECT_TRUE(files.readFile(linkedData / "files" / "linked" / "target", &bytes).isLink());
    EXPECT_EQ(FileSystem::withDataFolderResolved(linkedData / "files" / "plain"),
              fs::canonical(dataDir()) / "files" / "plain");
    FileSystem::setDataFolder(dataDir());
}

// What read holds is bounded before a byte is read: a file larger than its
// reader takes is refused by its size, however sparse and large it is.
TEST_F(FileSystemTest, AFileLargerThanItsBoundIsRefusedBeforeItIsRead) {
    ASSERT_TRUE(files.writeAtomically(file(), "0123456789"));
    std::string bytes = "stale";
    ASSERT_TRUE(files.readFile(file(), &bytes, 10));
    EXPECT_EQ(bytes, "0123456789");
    FileStatus status = files.readFile(file(), &bytes, 9);
    EXPECT_TRUE(status.isTooLarge()) << status.message();
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(files.read(file(), 9, ReadLimit::Cut, &bytes));
    EXPECT_EQ(bytes, "012345678");

    // Two gigabytes of nothing on disk: refused at once, nothing of it held.
    const fs::path sparse = folder() / "sparse";
    for (uint64_t size : {FileSystem::kMaxFileSize + 1, uint64_t{2} << 30}) {
        SCOPED_TRACE(size);
        writeBytes(sparse, "");
        fs::resize_file(sparse, size);
        const uint64_t largestBefore = files.largestRead();
        EXPECT_TRUE(files.readFile(sparse, &bytes).isTooLarge());
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(files.largestRead(), largestBefore) << "no byte of it was handed back";
    }
    fs::resize_file(sparse, FileSystem::kMaxFileSize);
    EXPECT_TRUE(files.readFile(sparse, &bytes));
    EXPECT_EQ(bytes.size(), FileSystem::kMaxFileSize);
}

}  // namespace
