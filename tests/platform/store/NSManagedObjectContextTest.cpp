#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/store/NSManagedObjectContext.h"
#include "platform/store/NSPersistentStoreCoordinator.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WayfelTest.h"

namespace {

int g_itemsMade = 0;  // objects the Item entity has made

// Folders hold items, items hold parts; both lists cascade. Version 2 adds
// an indexed note to items and a new entity.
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
    item.factory = [](const NSEntityDescription& description) {
        ++g_itemsMade;
        return std::make_shared<NSManagedObject>(description);
    };
    NSEntityDescription part;
    part.name = "Part";
    part.attributes = {{"label", NSAttributeType::String, std::string()}};
    part.relationships = {{"item", "Item", "parts", false, NSDeleteRule::Nullify, true}};
    std::vector entities{folder, item, part};
    if (version >= 2) {
        entities[1].attributes.push_back({"note", NSAttributeType::String, std::string("none"), true, 2});
        NSEntityDescription tag;
        tag.name = "Tag";
        tag.sinceVersion = 2;
        tag.attributes = {{"label", NSAttributeType::String, std::string()}};
        entities.push_back(tag);
    }
    return std::make_shared<NSManagedObjectModel>("Test", version, entities);
}

// Runs SQL on a connection of its own, as another program would.
bool execRaw(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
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

// A long list (a recorded route) must not cost an object per member: saved
// members are held by row key, and a read brings back the live object or
// reads it from the store.
TEST_F(NSManagedObjectContextTest, ListsHoldSavedMembersByKeyAndReadThemBack) {
    auto owner = folder("big");
    std::vector<std::weak_ptr<NSManagedObject>> watched;
    for (int i = 0; i < 100; ++i) {
        auto item = insert("Item");
        item->setValue("i" + std::to_string(i), "title");
        owner->addObject(item, "items");
        watched.push_back(item);
    }
    ASSERT_TRUE(save());
    EXPECT_TRUE(std::all_of(watched.begin(), watched.end(), [](const auto& item) { return item.expired(); }));
    EXPECT_EQ(owner->countForKey("items"), 100u);

    auto held = owner->objectAtIndexForKey(7, "items");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->stringForKey("title"), "i7");
    std::vector<std::string> statements;
    sqlite3_trace_v2(
        m_coordinator->database(), SQLITE_TRACE_STMT,
        [](unsigned, void* out, void* statement, void*) {
            static_cast<std::vector<std::string>*>(out)->push_back(
                sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
            return 0;
        },
        &statements);
    EXPECT_EQ(owner->objectAtIndexForKey(7, "items"), held);  // alive: the same object, no read
    EXPECT_TRUE(statements.empty());
    const auto all = owner->objectsForKey("items");
    EXPECT_EQ(statements.size(), 1u);  // the others in one read
    sqlite3_trace_v2(m_coordinator->database(), 0, nullptr, nullptr);
    ASSERT_EQ(all.size(), 100u);
    EXPECT_EQ(all[7], held);
    EXPECT_EQ(all[99]->stringForKey("title"), "i99");
    EXPECT_EQ(all[99]->objectForKey("folder"), owner);
    EXPECT_EQ(owner->objectAtIndexForKey(100, "items"), nullptr);
}

// A long list read as numbers gives what its objects would, in their order,
// unsaved changes included, without making an object of a stored row.
TEST_F(NSManagedObjectContextTest, ListsReadAsNumbersGiveWhatTheirObjectsWouldWithoutMakingThem) {
    using Numbers = std::vector<std::pair<double, double>>;  // size, done
    struct Case {
        const char* name;
        std::function<void(NSManagedObject& owner, NSManagedObject& other)> change;
    };
    const auto item = [&](NSManagedObject& owner, int64_t index) {
        StoreError error;
        auto items = context().executeFetchRequest(
            request("Item",
                    NSPredicate::predicateWithFormat("size == %@", {1.5 * static_cast<double>(index)})),
            &error);
        EXPECT_TRUE(items && items->size() == 1) << owner.stringForKey("name");
        return items && !items->empty() ? items->front() : nullptr;
    };
    std::shared_ptr<NSManagedObject> kept;  // a member kept alive by the case
    const std::vector<Case> cases = {
        {"stored, the list not read", [](NSManagedObject&, NSManagedObject&) {}},
        {"stored, the list read before",
         [](NSManagedObject& owner, NSManagedObject&) { owner.objectsForKey("items"); }},
        {"an unsaved member",
         [&](NSManagedObject& owner, NSManagedObject&) {
             kept = insert("Item");
             kept->setValue(99.0, "size");
             owner.addObject(kept, "items");
         }},
        {"a member changed, unsaved",
         [&](NSManagedObject& owner, NSManagedObject&) {
             kept = item(owner, 7);
             kept->setValue(-3.0, "size");
         }},
        {"a member deleted, unsaved",
         [&](NSManagedObject& owner, NSManagedObject&) { context().deleteObject(item(owner, 12)); }},
        {"a member moved out, unsaved, the list read",
         [&](NSManagedObject& owner, NSManagedObject& other) {
             owner.objectsForKey("items");
             kept = item(owner, 3);
             other.addObject(kept, "items");
         }},
        {"a member moved in and saved, the list read",
         [&](NSManagedObject& owner, NSManagedObject& other) {
             owner.objectsForKey("items");
             auto moved = other.objectsForKey("items").front();
             owner.addObject(moved, "items");
             save();  // its key is older than the others', and it is listed last
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kept.reset();
        m_context.reset();
        m_coordinator.reset();
        std::filesystem::remove(storeFile());
        reopen();
        auto other = folder("other");
        auto stray = insert("Item");
        stray->setValue(1000.0, "size");
        other->addObject(stray, "items");
        stray.reset();
        ASSERT_TRUE(save());
        auto owner = folder("long");
        for (int64_t i = 0; i < 40; ++i) {
            auto member = insert("Item");
            member->setValue(1.5 * static_cast<double>(i), "size");
            member->setValue(i % 3 == 0, "done");
            owner->addObject(member, "items");
        }
        ASSERT_TRUE(save());
        c.change(*owner, *other);

        const int made = g_itemsMade;
        Numbers numbers;
        EXPECT_TRUE(owner->readNumbersForKey("items", {"size", "done"},
                                             [&](const double* n) { numbers.emplace_back(n[0], n[1]); }));
        EXPECT_EQ(g_itemsMade, made);
        Numbers expected;
        for (const auto& object : owner->objectsForKey("items")) {
            expected.emplace_back(object->doubleForKey("size"), object->doubleForKey("done"));
        }
        EXPECT_EQ(numbers, expected);
        EXPECT_GE(numbers.size(), 39u);
    }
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

// The size of a database file's pages, from its header.
size_t pageSize(const std::string& bytes) {
    return static_cast<size_t>(static_cast<unsigned char>(bytes[16])) << 8 |
           static_cast<unsigned char>(bytes[17]);
}

// A file that can't be read, is damaged, newer, or whose schema is not that
// of any version of the model is left byte for byte as it was, and reported.
TEST_F(NSManagedObjectContextTest, StoresThatCannotBeUsedAreLeftUntouched) {
    folder("a")->addObject(insert("Item"), "items");
    ASSERT_TRUE(save());
    m_context.reset();
    m_coordinator.reset();
    const std::string ours = readBytes(storeFile());  // a good version 1 store

    struct Case {
        const char* name;
        const char* sql;  // run on a copy of a good store
        StoreErrorCode code;
        int modelVersion = 1;                          // of the model that opens it
        void (*damage)(std::string& bytes) = nullptr;  // then done to its bytes
    };
    const Case cases[] = {
        {"not a database", nullptr, StoreErrorCode::Damaged, 1,
         [](std::string& bytes) { bytes = std::string(4096, '\x5a'); }},
        {"a page of no known kind", nullptr, StoreErrorCode::Damaged, 1,
         [](std::string& bytes) { bytes[pageSize(bytes)] = '\x07'; }},
        {"newer", "PRAGMA user_version = 2", StoreErrorCode::NewerThanModel},
        {"a trigger the model never made",
         "CREATE TRIGGER purge AFTER INSERT ON Item BEGIN DELETE FROM Part; END",
         StoreErrorCode::UnknownSchema},
        {"a view the model never made", "CREATE VIEW everything AS SELECT * FROM Item",
         StoreErrorCode::UnknownSchema},
        {"an index the model never made", "CREATE INDEX Part_label_index ON Part (label)",
         StoreErrorCode::UnknownSchema},
        {"a table the model never made", "CREATE TABLE other (x)", StoreErrorCode::UnknownSchema},
        {"a rule in one of our tables",
         "DROP TABLE Part; CREATE TABLE Part (_id INTEGER PRIMARY KEY, label TEXT CHECK (label <> ''), "
         "item INTEGER)",
         StoreErrorCode::UnknownSchema},
        {"a default in one of our tables",
         "DROP TABLE Part; CREATE TABLE Part (_id INTEGER PRIMARY KEY, label TEXT DEFAULT 'x', item INTEGER)",
         StoreErrorCode::UnknownSchema},
        {"a unique column in one of our tables",
         "DROP TABLE Part; CREATE TABLE Part (\"_id\" INTEGER PRIMARY KEY, [label] TEXT UNIQUE, item "
         "INTEGER)",
         StoreErrorCode::UnknownSchema},
        {"our table without its key, unstamped",
         "DROP TABLE Folder; CREATE TABLE Folder (name TEXT, rank INTEGER); INSERT INTO Folder VALUES ('x', "
         "1);"
         "PRAGMA user_version = 0",
         StoreErrorCode::UnknownSchema},
        {"our tables, unstamped", "PRAGMA user_version = 0", StoreErrorCode::UnknownSchema},
        {"only foreign tables, unstamped",
         "DROP TABLE Folder; DROP TABLE Item; DROP TABLE Part; CREATE TABLE other (x); PRAGMA user_version = "
         "0",
         StoreErrorCode::UnknownSchema},
        {"a column of another type",
         "DROP TABLE Item; CREATE TABLE Item (_id INTEGER PRIMARY KEY, title TEXT, size TEXT, done INTEGER, "
         "folder INTEGER)",
         StoreErrorCode::UnknownSchema},
        {"a column missing", "ALTER TABLE Item DROP COLUMN done", StoreErrorCode::UnknownSchema},
        {"a column the model never had", "ALTER TABLE Part ADD COLUMN extra TEXT",
         StoreErrorCode::UnknownSchema},
        {"a key that is not the row's",
         "DROP TABLE Part; CREATE TABLE Part (_id TEXT PRIMARY KEY, label TEXT, item INTEGER)",
         StoreErrorCode::UnknownSchema},
        {"a table without row keys",
         "DROP TABLE Part; CREATE TABLE Part (_id INTEGER PRIMARY KEY, label TEXT, item INTEGER) WITHOUT "
         "ROWID",
         StoreErrorCode::UnknownSchema},
        {"a view under an entity's name", "DROP TABLE Part; CREATE VIEW Part AS SELECT 1 AS _id",
         StoreErrorCode::UnknownSchema},
        {"a table of a later version", "CREATE TABLE Tag (_id INTEGER PRIMARY KEY, label TEXT)",
         StoreErrorCode::UnknownSchema, 2},
        {"one of our indexes on another column",
         "DROP INDEX Item_folder_index; CREATE INDEX Item_folder_index ON Item (title)",
         StoreErrorCode::UnknownSchema},
        {"one of our indexes made unique",
         "DROP INDEX Folder_rank_index; CREATE UNIQUE INDEX Folder_rank_index ON Folder (rank)",
         StoreErrorCode::UnknownSchema},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dataDir() / "case.sqlite";
        std::filesystem::remove(file);
        writeBytes(file, ours);
        if (c.sql) {
            ASSERT_TRUE(execRaw(file, c.sql));
        }
        if (c.damage) {
            std::string bytes = readBytes(file);
            c.damage(bytes);
            writeBytes(file, bytes);
        }
        const std::string before = readBytes(file);
        auto coordinator = std::make_shared<NSPersistentStoreCoordinator>(makeModel(c.modelVersion));
        auto error = coordinator->addPersistentStore(file);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, c.code) << error->message;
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
        EXPECT_EQ(readBytes(file), before);
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    }
}

// A store whose pages are left for later opens on its header and schema
// alone. Its check, on a read-only connection of its own, reads the store as
// committed while the open one writes, and finds a damaged page without
// writing; a fetch that meets the page tells the damage handler, once; and
// removing the store leaves the file and its log as they are. A file that is to be
// switched to the log first has every page read on opening all the same.
TEST_F(NSManagedObjectContextTest, PagesLeftForLaterAreCheckedBesideTheOpenStore) {
    using PageCheck = NSPersistentStoreCoordinator::PageCheck;
    auto item = insert("Item");
    folder("a")->addObject(item, "items");
    auto part = insert("Part");
    item->addObject(part, "parts");
    ASSERT_TRUE(save());
    m_context.reset();
    m_coordinator.reset();

    const auto open = [&](int* told) {
        auto coordinator = std::make_shared<NSPersistentStoreCoordinator>(makeModel());
        coordinator->setDamageHandler([told](const StoreError& error) {
            EXPECT_EQ(error.code, StoreErrorCode::Damaged);
            ++*told;
        });
        auto error = coordinator->addPersistentStore(storeFile(), PageCheck::OpeningOnly);
        EXPECT_FALSE(error) << error->message;
        return coordinator;
    };
    int told = 0;
    {
        auto sound = open(&told);
        EXPECT_TRUE(sound->pagesUnchecked());
        NSManagedObjectContext writer;
        writer.setPersistentStoreCoordinator(sound);
        writer.insertNewObjectForEntityForName("Folder");
        StoreError error;
        ASSERT_TRUE(writer.save(&error)) << error.message;  // in the log, not yet in the file
        EXPECT_FALSE(NSPersistentStoreCoordinator::checkIntegrity(storeFile()));
    }

    damageTablePage(storeFile(), "Folder");
    const std::string damaged = readBytes(storeFile());
    {
        auto coordinator = open(&told);
        const auto verdict = NSPersistentStoreCoordinator::checkIntegrity(storeFile());
        ASSERT_TRUE(verdict);
        EXPECT_EQ(verdict->code, StoreErrorCode::Damaged);
        EXPECT_NE(verdict->message.find(storeFile().filename().string()), std::string::npos);
        auto context = std::make_unique<NSManagedObjectContext>();
        context->setPersistentStoreCoordinator(coordinator);
        StoreError error;
        EXPECT_TRUE(context->executeFetchRequest(request("Part"), &error)) << error.message;
        EXPECT_EQ(told, 0);
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(context->executeFetchRequest(request("Folder"), &error));
        }
        EXPECT_EQ(told, 1);
        context->insertNewObjectForEntityForName("Part");
        ASSERT_TRUE(context->save(&error)) << error.message;  // into the log
        context.reset();                                      // as its owner lets it go first
        coordinator->removePersistentStore();
        EXPECT_FALSE(coordinator->hasStore());
        EXPECT_TRUE(readBytes(storeFile()) == damaged);  // the log stays beside it, uncopied
        EXPECT_GT(std::filesystem::file_size(storeFile().string() + "-wal"), 0u);
    }

    // Marked for the rollback journal (header bytes 18 and 19), as a file before the log.
    std::string unlogged = damaged;
    unlogged[18] = unlogged[19] = '\x01';
    writeBytes(storeFile(), unlogged);
    std::filesystem::remove(storeFile().string() + "-wal");
    std::filesystem::remove(storeFile().string() + "-shm");
    auto refused = std::make_shared<NSPersistentStoreCoordinator>(makeModel());
    const auto opened = refused->addPersistentStore(storeFile(), PageCheck::OpeningOnly);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->code, StoreErrorCode::Damaged) << opened->message;
    EXPECT_TRUE(readBytes(storeFile()) == unlogged);
}

// Like every file the app keeps, the store, its log and its index are the
// user's alone, whatever the umask; an earlier version's are narrowed on open.
TEST_F(NSManagedObjectContextTest, TheStoreAndItsLogAreTheUsersAlone) {
    namespace fs = std::filesystem;
    const mode_t umaskBefore = ::umask(022);
    m_context.reset();
    m_coordinator.reset();
    fs::remove(storeFile());
    reopen();
    folder("a");
    ASSERT_TRUE(save());
    const auto mode = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
    constexpr fs::perms kPrivate = fs::perms::owner_read | fs::perms::owner_write;
    for (const char* part : {"", "-wal", "-shm"}) {
        EXPECT_EQ(mode(storeFile().string() + part), kPrivate) << part;
    }

    m_context.reset();
    m_coordinator.reset();
    fs::permissions(storeFile(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::others_read);
    reopen();
    for (const char* part : {"", "-wal", "-shm"}) {
        EXPECT_EQ(mode(storeFile().string() + part), kPrivate) << part;
    }
    ::umask(umaskBefore);
}

// A file of an older version gains what the model added since (tables,
// columns with their defaults, indexes) in one transaction: a step that
// fails leaves the file as it was.
TEST_F(NSManagedObjectContextTest, AnOlderStoreIsBroughtUpToDateInOneTransaction) {
    auto item = insert("Item");
    item->setValue(std::string("kept"), "title");
    folder("a")->addObject(item, "items");
    ASSERT_TRUE(save());
    m_context.reset();
    m_coordinator.reset();
    const std::string older = readBytes(storeFile());

    for (bool failing : {true, false}) {
        SCOPED_TRACE(failing ? "failing" : "succeeding");
        std::ofstream(storeFile(), std::ios::binary | std::ios::trunc) << older;
        // Something else under the name of the index version 2 adds: the last step fails.
        if (failing) {
            ASSERT_TRUE(execRaw(storeFile(), "CREATE TABLE Item_note_index (x)"));
        }
        const std::string before = readBytes(storeFile());
        auto coordinator = std::make_shared<NSPersistentStoreCoordinator>(makeModel(2));
        auto error = coordinator->addPersistentStore(storeFile());
        if (failing) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, StoreErrorCode::MigrationFailed) << error->message;
            coordinator.reset();
            EXPECT_EQ(readBytes(storeFile()), before);
            continue;
        }
        ASSERT_FALSE(error) << error->message;
        m_coordinator = coordinator;
        m_context = std::make_unique<NSManagedObjectContext>();
        m_context->setPersistentStoreCoordinator(m_coordinator);
        StoreError fetchError;
        auto items = context().executeFetchRequest(request("Item"), &fetchError);
        ASSERT_TRUE(items) << fetchError.message;
        ASSERT_EQ(items->size(), 1u);
        EXPECT_EQ(items->front()->stringForKey("title"), "kept");
        EXPECT_EQ(items->front()->stringForKey("note"), "none");  // the new column's default
        EXPECT_EQ(items->front()->objectForKey("folder")->stringForKey("name"), "a");
        insert("Tag")->setValue(std::string("new"), "label");
        EXPECT_TRUE(save());
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(m_coordinator->database(),
                           "SELECT (SELECT user_version FROM pragma_user_version), "
                           "(SELECT COUNT(*) FROM sqlite_master WHERE name = 'Item_note_index')",
                           -1, &s, nullptr);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(s, 0), 2);
        EXPECT_EQ(sqlite3_column_int(s, 1), 1);
        sqlite3_finalize(s);
    }
}

// SQLite reads a double-quoted name that is no column as a text: a column
// that left the table behind the store's back must fail the fetch, not read
// back as its own name.
TEST_F(NSManagedObjectContextTest, ANameTheTableLacksIsAnErrorNotAText) {
    folder("a");
    ASSERT_TRUE(save());
    EXPECT_EQ(names(request("Folder")), std::vector<std::string>{"a"});
    ASSERT_TRUE(execRaw(storeFile(), "ALTER TABLE Folder RENAME COLUMN name TO label"));
    StoreError error;
    EXPECT_FALSE(context().executeFetchRequest(request("Folder", {}, {{"rank", true}}), &error));
    EXPECT_EQ(error.code, StoreErrorCode::FetchFailed);
    EXPECT_NE(error.message.find("name"), std::string::npos) << error.message;
}

}  // namespace
