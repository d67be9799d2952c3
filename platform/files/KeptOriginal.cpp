#include "platform/files/KeptOriginal.h"

#include "platform/files/FileSystem.h"

FileStatus KeptOriginal::keepBeforeWrite(std::filesystem::path* aside) {
    aside->clear();
    if (m_owed == Read::Whole) {
        return FileStatus::success();
    }
    FileSystem& files = FileSystem::current();
    FileStatus kept = m_owed == Read::Not ? files.moveAside(m_file, m_suffix, aside)
                                          : files.copyAside(m_file, m_suffix, aside);
    if (kept || (!files.exists(m_file) && kept.isMissing())) {
        m_owed = Read::Whole;
        return FileStatus::success();
    }
    return kept;
}
