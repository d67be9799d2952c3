#pragma once
// What a file operation came to: success, or the errno it failed with and a
// message that names the file and the step ("cannot write
// /data/Library/Credentials.json: No space left on device"). A value; any
// thread.

#include <cerrno>
#include <string>
#include <utility>

class FileStatus {
public:
    FileStatus() = default;
    static FileStatus success() { return {}; }
    static FileStatus failure(int code, std::string message) {
        FileStatus status;
        status.m_code = code == 0 ? EIO : code;
        status.m_message = std::move(message);
        return status;
    }

    bool ok() const { return m_code == 0; }
    explicit operator bool() const { return ok(); }
    // Nothing is there: the file, or a folder on its path, does not exist.
    bool isMissing() const { return m_code == ENOENT || m_code == ENOTDIR; }
    bool isDiskFull() const { return m_code == ENOSPC || m_code == EDQUOT; }
    // A symbolic link stands at the path, or on the way to it below the data
    // folder: it is not followed (see FileSystem.h).
    bool isLink() const { return m_code == ELOOP; }
    // The file is larger than its reader takes: refused by its size, unread.
    bool isTooLarge() const { return m_code == EFBIG; }

    int code() const { return m_code; }
    const std::string& message() const { return m_message; }

private:
    int m_code = 0;
    std::string m_message;
};
