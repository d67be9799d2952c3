#include "core/store/LXCoreDataManager.h"

#include <filesystem>

#include "core/store/LXAlarmFence.h"
#include "core/store/LXRouteTrackerLocation.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/files/FileSystem.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/log/Log.h"

namespace {

constexpr int kModelVersion = 1;

std::unique_ptr<LXCoreDataManager>& instance() {
    static std::unique_ptr<LXCoreDataManager> shared;
    return shared;
}

const char* codeName(StoreErrorCode code) {
    switch (code) {
        case StoreErrorCode::CannotOpen:
            return "CannotOpen";
        case StoreErrorCode::Damaged:
            return "Damaged";
        case StoreErrorCode::NewerThanModel:
            return "NewerThanModel";
        case StoreErrorCode::UnknownSchema:
            return "UnknownSchema";
        case StoreErrorCode::MigrationFailed:
            return "MigrationFailed";
        case StoreErrorCode::NoStore:
            return "NoStore";
        case StoreErrorCode::InvalidRequest:
            return "InvalidRequest";
        case StoreErrorCode::SaveFailed:
            return "SaveFailed";
        case StoreErrorCode::FetchFailed:
            return "FetchFailed";
    }
    return "";
}

}  // namespace

LXCoreDataManager& LXCoreDataManager::sharedManager() {
    auto& shared = instance();
    if (!shared) {
        shared = std::make_unique<LXCoreDataManager>();
    }
    return *shared;
}

void LXCoreDataManager::resetSharedManager() {
    instance().reset();
}

NSManagedObjectContext* LXCoreDataManager::managedObjectContext() {
    checkThreadSafety(__PRETTY_FUNCTION__);
    if (m_context) {
        return m_context.get();
    }
    auto coordinator = persistentStoreCoordinator();
    if (coordinator) {
        m_context = std::make_unique<NSManagedObjectContext>();
        m_context->setPersistentStoreCoordinator(coordinator);
    }
    return m_context.get();
}

bool LXCoreDataManager::saveContext() {
    StoreError error;
    if (trySaveContext(&error)) {
        return true;
    }
    LXLog("Unresolved error {}, {{code = {}}}", error.message, codeName(error.code));
    return false;
}

bool LXCoreDataManager::trySaveContext(StoreError* error) {
    NSManagedObjectContext* context = managedObjectContext();
    if (!context || !context->hasChanges()) {
        return true;
    }
    if (context->save(error)) {
        return true;
    }
    // Kept pending, a change the store refuses would fail every later save too.
    context->rollback();
    return false;
}

std::shared_ptr<NSManagedObjectModel> LXCoreDataManager::managedObjectModel() {
    checkThreadSafety(__PRETTY_FUNCTION__);
    if (!m_model) {
        m_model = std::make_shared<NSManagedObjectModel>(
            kModelName, kModelVersion,
            std::vector<NSEntityDescription>{LXAlarmFence::entityDescription(),
                                             LXRouteTrackerRoute::entityDescription(),
                                             LXRouteTrackerLocation::entityDescription()});
    }
    return m_model;
}

std::shared_ptr<NSPersistentStoreCoordinator> LXCoreDataManager::persistentStoreCoordinator() {
    checkThreadSafety(__PRETTY_FUNCTION__);
    if (m_coordinator) {
        return m_coordinator;
    }
    const std::filesystem::path documents = applicationDocumentsDirectory();
    const std::filesystem::path file = documents / kStoreFileName;
    FileSystem::current().createFolders(documents);  // a real problem shows when the store opens
    m_coordinator = std::make_shared<NSPersistentStoreCoordinator>(managedObjectModel());
    const auto open = [&] {
        m_openError =
            m_coordinator->addPersistentStore(file, NSPersistentStoreCoordinator::PageCheck::OpeningOnly);
        if (m_openError) {
            LXLog("Unresolved error {}, {{code = {}}}", m_openError->message, codeName(m_openError->code));
        }
    };
    open();
    if (m_openError && m_openError->code == StoreErrorCode::Damaged && setAsideDamagedStore(file)) {
        LXLog("the damaged store was moved to {}; starting a new one", m_damagedStoreAside.string());
        open();
        if (!m_openError) {
            NSNotificationCenter::defaultCenter().postNotificationName(kDidSetAsideDamagedStoreNotification);
        }
    }
    if (!m_openError) {
        const std::weak_ptr<NSPersistentStoreCoordinator> opened = m_coordinator;
        m_coordinator->setDamageHandler([opened](const StoreError& error) {
            // Met inside a fetch or save, whose caller still holds the context.
            RunLoop::main().post([opened, error] { damageFound(opened, error); });
        });
        if (m_coordinator->pagesUnchecked()) {
            scheduleIntegrityCheck(file);
        }
    }
    return m_coordinator;
}

void LXCoreDataManager::scheduleIntegrityCheck(const std::filesystem::path& file) {
    const std::weak_ptr<NSPersistentStoreCoordinator> checked = m_coordinator;
    RunLoop::main().postAfter(kIntegrityCheckDelay, [checked, file] {
        if (const auto coordinator = checked.lock(); !coordinator || !coordinator->hasStore()) {
            return;  // closed meanwhile
        }
        DispatchQueue::global(DispatchQueue::Priority::Background).async([checked, file] {
            const std::optional<StoreError> verdict = NSPersistentStoreCoordinator::checkIntegrity(file);
            if (!verdict) {
                return;
            }
            if (verdict->code != StoreErrorCode::Damaged) {
                LXLog("the store's pages could not be checked: {}", verdict->message);
                return;
            }
            DispatchQueue::main().async([checked, error = *verdict] { damageFound(checked, error); });
        });
    });
}

void LXCoreDataManager::damageFound(const std::weak_ptr<NSPersistentStoreCoordinator>& checked,
                                    const StoreError& error) {
    LXCoreDataManager* manager = instance().get();
    const std::shared_ptr<NSPersistentStoreCoordinator> coordinator = checked.lock();
    if (!manager || !coordinator || manager->m_coordinator != coordinator || !coordinator->hasStore()) {
        return;
    }
    manager->setAsideStoreDamagedInUse(error);
}

void LXCoreDataManager::setAsideStoreDamagedInUse(const StoreError& error) {
    LXLog("Unresolved error {}, {{code = {}}}", error.message, codeName(error.code));
    // Objects still held keep their values but reach no store; the log stays
    // beside the file, uncopied, to go aside with it.
    m_context.reset();
    m_coordinator->removePersistentStore();
    const std::filesystem::path file =
        std::filesystem::path(applicationDocumentsDirectory()) / kStoreFileName;
    if (!setAsideDamagedStore(file)) {
        // As when opening finds it so: no store for the rest of the process.
        m_openError = error;
        return;
    }
    LXLog("the damaged store was moved to {}; the next use starts a new one", m_damagedStoreAside.string());
    m_coordinator.reset();
    m_openError.reset();
    NSNotificationCenter::defaultCenter().postNotificationName(kDidSetAsideDamagedStoreNotification);
}

bool LXCoreDataManager::setAsideDamagedStore(const std::filesystem::path& file) {
    FileSystem& files = FileSystem::current();
    std::filesystem::path aside;
    FileStatus moved = files.moveAside(file, kDamagedSuffix, &aside);
    if (!moved) {
        LXLog("the damaged store stays where it is: {}", moved.message());
        return false;
    }
    // The log holds committed pages: left behind, it would be read into the
    // new store. It goes with the file, or the file comes back.
    const std::filesystem::path log = file.string() + "-wal";
    if (files.exists(log)) {
        FileStatus kept = files.renameNoReplace(log, aside.string() + "-wal");
        if (!kept) {
            kept = files.moveAside(log, kDamagedSuffix);
        }
        if (!kept) {
            files.renameNoReplace(aside, file);
            LXLog("the damaged store's log could not be moved aside ({}); the store stays where it is",
                  kept.message());
            return false;
        }
    }
    // The index only mirrors the log: it goes with it, or goes.
    const std::filesystem::path index = file.string() + "-shm";
    if (files.exists(index) && !files.renameNoReplace(index, aside.string() + "-shm")) {
        files.remove(index);
    }
    m_damagedStoreAside = aside;
    return true;
}

std::string LXCoreDataManager::applicationDocumentsDirectory() const {
    return DeviceProfile::current().documentsDir().string();
}

void LXCoreDataManager::checkThreadSafety(const char* function) const {
    if (!DispatchQueue::main().isCurrent()) {
        wayfel_log::write(function, __LINE__, "Core Data is NOT THREAD SAFE");
    }
}
