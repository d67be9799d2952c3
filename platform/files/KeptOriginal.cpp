#include "platform/files/KeptOriginal.h"

#include "platform/files/FileSystem.h"

bool KeptOriginal::noteLink() {
    if (!FileSystem::current().isLink(m_file)) {
        return false;
    }
    m_owed = Read::Link;
    return true;
}

FileStatus KeptOriginal::keepBeforeWrite(std::filesystem::path* aside) {
    aside->clear();
    FileSystem& files = FileSystem::current();
    if (m_owed == Read::Link) {
        if (files.isLink(m_file)) {
            return FileStatus::failure(ELOOP, m_file.string() + " is a symbolic link, left as it is");
        }
        m_owed = Read::Not;
    }
    if (m_owed == Read::Whole) {
        return FileStatus::success();
    }
    FileStatus kept = m_owed == Read::Not ? files.moveAside(m_file, m_suffix, aside)
                                          : files.copyAside(m_file, m_suffix, aside);
    if (kept || (!files.exists(m_file) && kept.isMissing())) {
        m_owed = Read::Whole;
        return FileStatus::success();
    }
    return kept;
}
