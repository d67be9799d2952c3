#pragma once
// A stored file its reader could not take whole. Before the first write that
// replaces it, the file as it was is kept beside itself under a name of its
// own (<name>.<suffix>, then -2, -3...; FileSystem::moveAside), so that no
// save loses what the app could not read:
// - read in part (something was left out or changed on the way in): a copy is
//   kept and the file stays in place until the write replaces it;
// - not read at all: the file itself (or whatever stands at the path) is moved.
// A keeping that fails holds the write back; the next write tries again.
// A symbolic link at the path is none of the app's files: it is not read,
// kept or replaced, and every write is held back while it stands there.
// One owner, one thread.

#include <filesystem>
#include <string>

#include "platform/files/FileStatus.h"

class KeptOriginal {
public:
    enum class Read { Whole, InPart, Not, Link };

    KeptOriginal(std::filesystem::path file, std::string suffix)
        : m_file(std::move(file)), m_suffix(std::move(suffix)) {}

    // How the latest read of the file went.
    void noteRead(Read read) { m_owed = read; }
    bool owed() const { return m_owed != Read::Whole; }
    // Before reading: whether a symbolic link stands at the file's path (or on
    // the way to it below the data folder), noted as Read::Link when it does.
    bool noteLink();
    // A link was noted and has not gone since: the reader told of it then,
    // and its writes are held back without a word each.
    bool isLink() const { return m_owed == Read::Link; }

    // Before a write replaces the file: success when it may go ahead (nothing
    // was owed, nothing is at the path any more, or the file has just been
    // kept, `aside` then naming where). While a noted link stands at the path
    // the answer is a failure that isLink(); once it is gone, whatever took
    // its place is kept like a file not read.
    FileStatus keepBeforeWrite(std::filesystem::path* aside);

private:
    std::filesystem::path m_file;
    std::string m_suffix;
    Read m_owed = Read::Whole;
};
