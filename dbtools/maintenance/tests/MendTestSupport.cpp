/*
 * Gives the maintenance tests a store they can fill, damage, repair and read back. Rows are
 * written and read through the store's own interface, while the file helpers work on the raw bytes
 * underneath it, which is how a test plants damage. Repair calls the maintenance library directly
 * and gathers its output in lines, which SaidLine then searches. The helpers report failures as
 * test failures but don't stop the calling test, so those that return a pointer can still return
 * null.
 */
#include "MendTestSupport.h"

#include "DynamicLibrary.h"
#include "FieldTypes.h"
#include "LocalTransManager.h"
#include "Select.h"
#include "Table.h"
#include "TableZugriff.h"
#include "TransManager.h"

#ifndef _WIN32
#include "DbMendExports.h"
#endif

#include <fstream>
#include <sstream>

// Has a memo field and one secondary index, on Group, so that a test can cover memo data and index
// rebuilding besides plain records.
TableInfo::Definition NotesTable(long table)
{
    TableInfo::Definition d;
    d.table = table;
    d.name = "Notes";
    d.fields = {{1, FieldType::Long, 4, "Id"},
                {2, FieldType::String, 20, "Name"},
                {3, FieldType::Memo, 12, "Note"},
                {4, FieldType::Int, 2, "Group"}};
    d.primary = {1};
    d.secondary = {{4}};
    return d;
}

// The text depends only on id and length, so a test can compute the expected note again instead of
// storing it. For id 1 and length 3 the letters are 7, 8 and 9 places after 'a': "hij". Ids that
// differ by 26 give the same text.
std::string NoteText(long id, size_t length)
{
    std::string s;
    for (size_t i = 0; i < length; ++i)
        s += char('a' + (id * 7 + long(i)) % 26);
    return s;
}

void MendFixture::SetUp()
{
#ifndef _WIN32
    // Has to come before the store starts and before Library() is first asked: outside Windows the
    // library is linked in and registered here, not loaded from a file.
    DbMend::RegisterBuiltin();
#endif
    StoreFixture::SetUp();
}

void MendFixture::TearDown()
{
    StoreFixture::TearDown();
}

const MaintenanceLibrary* MendFixture::Library()
{
    const MaintenanceLibrary* library = MaintenanceLibrary::Get();
    EXPECT_NE(library, nullptr) << TakeErrorText();
    return library;
}

TableInfo* MendFixture::Define(const TableInfo::Definition& d)
{
    TableInfo* info = fs->DefineTable(d);
    EXPECT_NE(info, nullptr) << TakeErrorText();
    return info;
}

void MendFixture::AddNote(long table, long id, const std::string& name, const std::string& note, long group)
{
    Table* t = fs->GetTable(table, &id);
    ASSERT_NE(t, nullptr) << TakeErrorText();
    (*t)(2) << name;
    // An empty note leaves the memo field untouched, so the row has no memo set instead of one of
    // length 0.
    if (!note.empty())
        (*t)(3).setmemo(note.data(), long(note.size()));
    (*t)(4) << group;
    ASSERT_EQ(t->save(), 0) << TakeErrorText();
    fs->FreeTable(t);
}

void MendFixture::AddAccount(long table, long id, long balance, long group)
{
    Table* t = fs->GetTable(table, &id);
    ASSERT_NE(t, nullptr) << TakeErrorText();
    (*t)(2) << balance;
    (*t)(3) << group;
    ASSERT_EQ(t->save(), 0) << TakeErrorText();
    fs->FreeTable(t);
}

// A row is deleted by emptying it and saving it under its key.
void MendFixture::DeleteRow(long table, long id)
{
    Table* t = fs->GetTable(table, &id);
    ASSERT_NE(t, nullptr);
    t->makeempty();
    ASSERT_EQ(t->save(), 0) << TakeErrorText();
    fs->FreeTable(t);
}

// Only the text, the floating-point value and the first memo vary; the other values are fixed.
// Field 11 is left unset.
void MendFixture::AddAllTypesRow(long table, long id, const std::string& text, double d, const std::string& memo)
{
    Table* t = fs->GetTable(table, &id);
    ASSERT_NE(t, nullptr) << TakeErrorText();
    (*t)(2) << text;
    (*t)(3) << 200L;
    (*t)(4) << -2L;
    (*t)(5) << 1.5;
    (*t)(6) << 40000L;
    (*t)(7) << 45000L;
    (*t)(8) << 601L;
    (*t)(9) << d;
    (*t)(10).setmemo(memo.data(), long(memo.size()));
    (*t)(12).setmemo("x", 1);
    ASSERT_EQ(t->save(), 0) << TakeErrorText();
    fs->FreeTable(t);
}

// The null condition selects all rows; the cast picks the overload. Each row is freed right after
// the visit, so a visitor must copy what it wants to keep. Rows that can't be fetched are skipped
// without a failure, so the maps built from this can be smaller than CountRows says.
void MendFixture::ForEachRow(long table, const std::function<void(Table& row)>& visit)
{
    Select* s = fs->SelectTables(table, static_cast<TBed*>(nullptr));
    EXPECT_NE(s, nullptr) << TakeErrorText();
    for (long i = 0; s && i < s->GetCount(); ++i) {
        if (Table* t = s->GetTable(i)) {
            visit(*t);
            fs->FreeTable(t);
        }
    }
    delete s;
}

std::map<long, NoteRow> MendFixture::ReadNotes(long table)
{
    std::map<long, NoteRow> rows;
    ForEachRow(table, [&](Table& t) {
        long id = 0, group = 0;
        NoteRow row;
        t(1) >> id;
        t(2) >> row.name;
        const char* data = nullptr;
        long length = 0;
        EXPECT_EQ(t(3).getmemo(data, length), 0) << "row " << id << ": " << TakeErrorText();
        // Copied by length, so zero bytes in a memo survive. A failed read leaves the pointer null
        // and the length 0, which gives an empty note.
        row.note.assign(data ? data : "", size_t(length));
        t(4) >> group;
        row.group = group;
        rows[id] = row;
    });
    return rows;
}

std::map<long, long> MendFixture::ReadBalances(long table)
{
    std::map<long, long> rows;
    ForEachRow(table, [&](Table& t) {
        long id = 0, balance = 0;
        t(1) >> id;
        t(2) >> balance;
        rows[id] = balance;
    });
    return rows;
}

long MendFixture::CountRows(long table)
{
    Select* s = fs->SelectTables(table, static_cast<TBed*>(nullptr));
    EXPECT_NE(s, nullptr) << TakeErrorText();
    // A failed selection gives -1, so it can't be mistaken for an empty table.
    long n = s ? s->GetCount() : -1;
    delete s;
    return n;
}

// Returns an empty string for a sound table and otherwise a reason, with a fixed text if the check
// gave none. The error is cleared so that it doesn't turn up in a later TakeErrorText.
std::string MendFixture::Check(long table)
{
    std::string why;
    int rc = static_cast<LocalTransManager*>(DataBase::TM)->CheckTable(fs->GetTableInfo(table), why);
    FileManager::ClearError();
    return rc == 0 ? "" : (why.empty() ? "check failed" : why);
}

// For file set 30, table 50, version 0 and extension "dat" this gives "/fs030/t00050v0.dat" below
// the test directory.
std::string MendFixture::TablePath(long table, int version, int fileset, const char* extension)
{
    char name[64];
    std::snprintf(name, sizeof name, "/fs%03d/t%05ldv%d.%s", fileset, table, version, extension);
    return dir + name;
}

long MendFixture::FileRecordSize(long table)
{
    return fs->GetTableInfo(table)->GetFileRecordSize();
}

std::string MendFixture::ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void MendFixture::WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Overwrites bytes in place and keeps the rest, since the file is opened without truncation; it
// must already exist. Tests call it while the store is stopped.
void MendFixture::Patch(const std::string& path, long offset, const std::string& bytes)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

namespace {
void Collect(const char* line, void* data)
{
    static_cast<std::vector<std::string>*>(data)->push_back(line);
}
}   // namespace

// Returns the library's result, or 0 when there is no library. The order matters: files are
// released first, then all net ids are locked for the repair, and they are released afterwards so
// that the test can go on using the store.
short MendFixture::Repair(long table, int version)
{
    lines.clear();
    const MaintenanceLibrary* library = Library();
    if (!library)
        return 0;
    // As the error handler does: the store lets go of its files, nobody else works.
    DataBase::TM->deleteallbuffersandfiles();
    EXPECT_EQ(DataBase::TM->lockallnetids(), 1);
    short result = library->tmrepairsv(DataBase::TM, 30, table, short(version), 0, Collect, &lines);
    DataBase::TM->releasenetids();
    return result;
}

// Compares whole lines, unlike the substring searches in the protocol file, so a partial text
// doesn't match.
bool MendFixture::SaidLine(const std::string& text) const
{
    for (const std::string& l : lines)
        if (l == text)
            return true;
    return false;
}
