#include <fstream>
#include <iterator>

#include <sqlite3.h>

#include "platform/store/NSManagedObjectContext.h"
#include "platform/store/NSPersistentStoreCoordinator.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WayfelTest.h"

namespace {

// Folders hold items, items hold parts; both lists cascade.
std::shared_ptr<NSManagedObjectModel> makeModel(int version = 1) {
    NSEntityDescription folder;
    folder.name = "Folder";
    folder.attributes = {{"name", NSAttributeType::String, std::string()},
                         {"rank", NSAttributeType::Integer64, int64_t{0}, true}};
    folder.relationships = {{"items", "Item", "folder", true, NSDeleteRule::Cascade}};
    NSEntityDescription item;
    item.name = "Item";
    item.attributes = {{"title", NSAttributeType::String, std::string()},
                       {"size", NSAttributeType::Double, 0.0},
                       {"done", NSAttributeType::Boolean, false}};
    item.relationships = {{"folder", "Folder", "items", false, NSDeleteRule::Nullify, true},
                          {"parts", "Part", "item", true, NSDeleteRule::Cascade}};
    NSEntityDescription part;
    part.name = "Part";
    part.attributes = {{"label", NSAttributeType::String, std::string()}};
    part.relationships = {{"item", "Item", "parts", false, NSDeleteRule::Nullify, true}};
    return std::make_shared<NSManagedObjectModel>("Test", version, std::vector{folder, item, part});
}

class NSManagedObjectContextTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        reopen();
    }
    void TearDown() override {
        m_context.reset();
        m_coordinator.reset();
        WayfelTest::TearDown();
    }
    std::filesystem::path storeFile() const { return dataDir() / "test.sqlite"; }
    void reopen() {
        m_context.reset();
        m_coordinator = std::make_shared<NSPersistentStoreCoordinator>(makeModel());
        ASSERT_FALSE(m_coordinator->addPersistentStore(storeFile()));
        m_context = std::make_unique<NSManagedObjectContext>();
        m_context->setPersistentStoreCoordinator(m_coordinator);
    }
    NSManagedObjectContext& context() { return *m_context; }
    std::shared_ptr<NSManagedObject> insert(const std::string& entity) {
        return m_context->insertNewObjectForEntityForName(entity);
    }
    std::shared_ptr<NSManagedObject> folder(const std::string& name, int64_t rank = 0) {
        auto object = insert("Folder");
        object->setValue(name, "name");
        object->setValue(rank, "rank");
        return object;
    }
    std::vector<std::string> names(const NSFetchRequest& request) {
        StoreError error;
        auto objects = m_context->executeFetchRequest(request, &error);
        EXPECT_TRUE(objects) << error.message;
        std::vector<std::string> result;
        for (const auto& object : objects.value_or(std::vector<std::shared_ptr<NSManagedObject>>{})) {
            result.push_back(object->stringForKey(object->entity().name == "Folder" ? "name" : "title"));
        }
        return result;
    }
    int64_t countRows(const std::string& table) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(m_coordinator->database(), ("SELECT COUNT(*) FROM \"" + table + "\"").c_str(), -1,
                           &s, nullptr);
        sqlite3_step(s);
        const int64_t count = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return count;
    }
    bool save() {
        StoreError error;
        const bool ok = m_context->save(&error);
        EXPECT_TRUE(ok) << error.message;
        return ok;
    }

    std::shared_ptr<NSPersistentStoreCoordinator> m_coordinator;
    std::unique_ptr<NSManagedObjectContext> m_context;
};

NSFetchRequest request(const std::string& entity, std::optional<NSPredicate> predicate = std::nullopt,
                       std::vector<NSSortDescriptor> sort = {}, size_t limit = 0) {
    return {entity, std::move(predicate), std::move(sort), limit};
}

TEST_F(NSManagedObjectContextTest, FetchMergesUnsavedChangesAndRollbackDropsThem) {
    auto a = folder("a", 1);
    auto b = folder("b", 2);
    auto c = folder("c", 3);
    folder("d", 4);
    ASSERT_TRUE(save());
    const auto byRank =
        request("Folder", NSPredicate::predicateWithFormat("rank >= %@", {int64_t{2}}), {{"rank", false}});
    EXPECT_EQ(names(byRank), (std::vector<std::string>{"d", "c", "b"}));

    b->setValue(int64_t{0}, "rank");  // no longer matches
    a->setValue(int64_t{9}, "rank");  // now matches, and first
    context().deleteObject(c);
    folder("e", 5);
    EXPECT_TRUE(context().hasChanges());
    EXPECT_EQ(names(byRank), (std::vector<std::string>{"a", "e", "d"}));
    auto limited = byRank;
    limited.fetchLimit = 2;
    EXPECT_EQ(names(limited), (std::vector<std::string>{"a", "e"}));

    context().rollback();
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(names(byRank), (std::vector<std::string>{"d", "c", "b"}));
    EXPECT_EQ(a->integerForKey("rank"), 1);
    EXPECT_FALSE(c->isDeleted());
    EXPECT_EQ(countRows("Folder"), 4);
}

TEST_F(NSManagedObjectContextTest, OneObjectPerRowWhileItLives) {
    folder("a");
    ASSERT_TRUE(save());
    StoreError error;
    auto first = context().executeFetchRequest(request("Folder"), &error);
    auto second = context().executeFetchRequest(request("Folder"), &error);
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ(first->front(), second->front());
    // An unsaved value is not overwritten by fetching its row again.
    first->front()->setValue(std::string("changed"), "name");
    EXPECT_EQ(names(request("Folder")), std::vector<std::string>{"changed"});
}

TEST_F(NSManagedObjectContextTest, ListsLoadOnceAndFollowChanges) {
    auto one = folder("one");
    auto two = folder("two");
    for (int i = 0; i < 3; ++i) {
        auto item = insert("Item");
        item->setValue("i" + std::to_string(i), "title");
        one->addObject(item, "items");
    }
    ASSERT_TRUE(save());
    reopen();
    auto folders = context().executeFetchRequest(request("Folder", {}, {{"name", true}}), nullptr);
    one = (*folders)[0];
    two = (*folders)[1];

    auto added = insert("Item");
    added->setValue(std::string("new"), "title");
    one->addObject(added, "items");
    EXPECT_EQ(one->countForKey("items"), 4u);  // counted in the store, plus the unsaved one
    const auto& items = one->objectsForKey("items");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items.back(), added);
    EXPECT_EQ(added->objectForKey("folder"), one);

    auto moved = items.front();
    two->addObject(moved, "items");
    EXPECT_EQ(one->objectsForKey("items").size(), 3u);
    EXPECT_EQ(two->countForKey("items"), 1u);
    context().deleteObject(added);
    EXPECT_EQ(one->objectsForKey("items").size(), 2u);

    context().rollback();
    EXPECT_EQ(one->countForKey("items"), 3u);
    EXPECT_EQ(two->objectsForKey("items").size(), 0u);
    EXPECT_EQ(moved->objectForKey("folder"), one);

    two->addObject(moved, "items");
    ASSERT_TRUE(save());
    reopen();
    auto reread = context().executeFetchRequest(request("Folder", {}, {{"name", true}}), nullptr);
    EXPECT_EQ((*reread)[0]->countForKey("items"), 2u);
    EXPECT_EQ((*reread)[1]->objectsForKey("items").size(), 1u);
}

// A failed save of a recorded fix is rolled back: the route's list must come
// back as it was without being read again, however long it is.
TEST_F(NSManagedObjectContextTest, ARollbackUndoesListEditsWithoutReadingTheListsAgain) {
    auto one = folder("one");
    auto two = folder("two");
    for (int i = 0; i < 3; ++i) {
        one->addObject(insert("Item"), "items");
    }
    ASSERT_TRUE(save());
    const std::vector<std::shared_ptr<NSManagedObject>> before = one->objectsForKey("items");
    ASSERT_TRUE(two->objectsForKey("items").empty());

    auto added = insert("Item");
    one->addObject(added, "items");
    two->addObject(before[0], "items");
    context().deleteObject(before[2]);
    one->addObject(insert("Item"), "items");
    context().deleteObject(added);
    ASSERT_EQ(one->objectsForKey("items").size(), 2u);

    std::vector<std::string> statements;
    sqlite3_trace_v2(
        m_coordinator->database(), SQLITE_TRACE_STMT,
        [](unsigned, void* out, void* statement, void*) {
            static_cast<std::vector<std::string>*>(out)->push_back(
                sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
            return 0;
        },
        &statements);
    context().rollback();
    EXPECT_EQ(one->objectsForKey("items"), before);
    EXPECT_TRUE(two->objectsForKey("items").empty());
    EXPECT_EQ(one->countForKey("items"), 3u);
    EXPECT_EQ(before[0]->objectForKey("folder"), one);
    sqlite3_trace_v2(m_coordinator->database(), 0, nullptr, nullptr);
    EXPECT_TRUE(statements.empty()) << statements.front();
}

// The recorder saves once per fix: that must cost the same few statements
// however many rows the list already has, and never read them.
TEST_F(NSManagedObjectContextTest, AddingToAnUnreadListWritesOneRowAndReadsNone) {
    auto owner = folder("big");
    for (int i = 0; i < 2000; ++i) {
        owner->addObject(insert("Item"), "items");
    }
    ASSERT_TRUE(save());
    reopen();
    owner = context().executeFetchRequest(request("Folder"), nullptr)->front();

    std::vector<std::string> statements;
    sqlite3_trace_v2(
        m_coordinator->database(), SQLITE_TRACE_STMT,
        [](unsigned, void* out, void* statement, void*) {
            static_cast<std::vector<std::string>*>(out)->push_back(
                sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
            return 0;
        },
        &statements);
    for (int round = 0; round < 3; ++round) {
        statements.clear();
        auto item = insert("Item");
        item->setValue(1.5, "size");
        owner->addObject(item, "items");
        ASSERT_TRUE(save());
        ASSERT_EQ(statements.size(), 3u);
        EXPECT_EQ(statements[0], "BEGIN IMMEDIATE");
        EXPECT_EQ(statements[1].rfind("INSERT INTO \"Item\"", 0), 0u) << statements[1];
        EXPECT_EQ(statements[2], "COMMIT");
    }
    sqlite3_trace_v2(m_coordinator->database(), 0, nullptr, nullptr);
    EXPECT_EQ(owner->countForKey("items"), 2003u);
}

TEST_F(NSManagedObjectContextTest, DeletingCascadesThroughUnreadListsWithoutReadingThem) {
    auto keep = folder("keep");
    auto gone = folder("gone");
    for (auto& owner : {keep, gone}) {
        for (int i = 0; i < 3; ++i) {
            auto item = insert("Item");
            owner->addObject(item, "items");
            item->addObject(insert("Part"), "parts");
        }
    }
    ASSERT_TRUE(save());
    reopen();
    auto folders = context().executeFetchRequest(request("Folder", {}, {{"name", true}}), nullptr);
    gone = (*folders)[0];
    // One item of the folder is alive, its list was never read.
    auto items = context().executeFetchRequest(request("Item"), nullptr);
    std::shared_ptr<NSManagedObject> aliveItem;
    for (auto& item : *items) {
        if (item->objectForKey("folder") == gone) {
            aliveItem = item;
        }
    }
    ASSERT_TRUE(aliveItem);
    items.reset();

    context().deleteObject(gone);
    EXPECT_TRUE(aliveItem->isDeleted());
    EXPECT_EQ(names(request("Item")).size(), 3u);  // the deleted folder's items are out already
    ASSERT_TRUE(save());
    EXPECT_EQ(aliveItem->managedObjectContext(), nullptr);
    EXPECT_EQ(countRows("Folder"), 1);
    EXPECT_EQ(countRows("Item"), 3);
    EXPECT_EQ(countRows("Part"), 3);
}

TEST_F(NSManagedObjectContextTest, InvalidRequestsAndValuesAreRefused) {
    StoreError error;
    EXPECT_FALSE(context().executeFetchRequest(request("Nope"), &error));
    EXPECT_EQ(error.code, StoreErrorCode::InvalidRequest);
    EXPECT_FALSE(context().executeFetchRequest(
        request("Folder", NSPredicate::predicateWithFormat("nope == %@", {1.0})), &error));
    EXPECT_EQ(error.code, StoreErrorCode::InvalidRequest);
    EXPECT_FALSE(context().executeFetchRequest(
        request("Folder", NSPredicate::predicateWithFormat("rank == %@", {std::string("1")})), &error));
    EXPECT_EQ(error.code, StoreErrorCode::InvalidRequest);
    EXPECT_FALSE(context().executeFetchRequest(request("Folder", {}, {{"nope", true}}), &error));
    EXPECT_EQ(insert("Nope"), nullptr);

    auto object = folder("x");
    object->setValue(std::string("text"), "rank");  // wrong kind: not written
    object->setValue(1.0, "nope");
    EXPECT_EQ(object->integerForKey("rank"), 0);
    EXPECT_EQ(object->valueForKey("nope"), StoreValue());
}

TEST_F(NSManagedObjectContextTest, StoresThatCannotBeUsedAreLeftUntouched) {
    m_context.reset();
    m_coordinator.reset();
    const auto garbage = dataDir() / "garbage.sqlite";
    std::ofstream(garbage, std::ios::binary) << std::string(4096, '\x5a');
    const auto newer = dataDir() / "newer.sqlite";
    {
        sqlite3* db = nullptr;
        sqlite3_open(newer.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE Folder (x); PRAGMA user_version = 2;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const std::pair<std::filesystem::path, StoreErrorCode> cases[] = {
        {garbage, StoreErrorCode::CannotOpen},
        {newer, StoreErrorCode::NewerThanModel},
    };
    for (const auto& [file, code] : cases) {
        const std::string before = readBytes(file);
        auto coordinator = std::make_shared<NSPersistentStoreCoordinator>(makeModel());
        auto error = coordinator->addPersistentStore(file);
        ASSERT_TRUE(error) << file;
        EXPECT_EQ(error->code, code);
        EXPECT_NE(error->message.find(file.filename().string()), std::string::npos);
        EXPECT_FALSE(coordinator->hasStore());
        NSManagedObjectContext context;
        context.setPersistentStoreCoordinator(coordinator);
        StoreError fetchError;
        EXPECT_FALSE(context.executeFetchRequest(request("Folder"), &fetchError));
        EXPECT_EQ(fetchError.code, StoreErrorCode::NoStore);
        context.insertNewObjectForEntityForName("Folder");
        EXPECT_FALSE(context.save(&fetchError));
        EXPECT_EQ(fetchError.code, StoreErrorCode::NoStore);
        coordinator.reset();
        EXPECT_EQ(readBytes(file), before) << file;
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    }
}

}  // namespace
