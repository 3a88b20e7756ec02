// The users dialog's and the user table's decisions and stores on a real engine: the rights
// boxes' map, the store of one login (changes, refusals, passwords), "New" and "Delete" of
// logins and schemas, and the user table's row checks and its store in one transaction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameTestFolder.h"
#include "KalDataFolder.h"
#include "KalPassword.h"
#include "KalRechtMask.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "LoginAdministration.h"
#include "RightsBoxes.h"
#include "UserDialogTexts.h"
#include "UserTableRows.h"

namespace {

const char* const kAnnaPassword = "Anna-Pass1";

// Counts the rows of a table whose field 1 holds ownerId. The rights tests use it to show that
// deleting a login or schema also empties its rows in the matching rights table.
long RowsOf(FileSet* fs, long table, int32_t ownerId)
{
    KalTransaction tx(1);
    TBed cond(1, TBed::Equal, long(ownerId));
    KalSelect select(fs, table, &cond);
    long count = 0;
    // Field 1 is compared again on every selected row, so the count rests on the row contents and
    // not on the select condition alone.
    for (long i = 0; i < select.Count(); ++i)
        if (select.Row(i).Long(1) == ownerId)
            ++count;
    tx.Commit();
    return count;
}

// Builds a new OmbraLogin from name and password on each call, so a result reflects what is stored
// and not a login object the test still holds.
bool LogsIn(FileSet* fs, const char* name, const char* password)
{
    return OmbraLogin(fs, name, password).IsValid() != 0;
}

}   // namespace

TEST(RightsBoxesTest, EachBoxStandsForItsOwnBitAndTheThirteenCoverTheMask)
{
    int32_t all = 0;
    for (const RightsBox& box : kRightsBoxes) {
        // The overlap check has to come before the OR below; afterwards the box's own bit would
        // already be in the mask and the check would fail for every box.
        EXPECT_EQ(all & box.bit, 0) << box.id;
        all |= box.bit;
        EXPECT_EQ(MaskFromBoxes([&](int id) { return id == box.id; }), box.bit);
        EXPECT_TRUE(BoxTickedFor(box.bit, box.id));
        EXPECT_EQ(RightsBoxGroup(box.id), box.group);
    }
    EXPECT_EQ(all, kRightsBoxBits);
    // A mask read back through the boxes loses only the bits above the 13.
    for (int32_t mask : {0, 0x1fff, 0x0a5a, 0x7fff0001}) {
        // The predicate feeds BoxTickedFor straight back into MaskFromBoxes. For 0x7fff0001 only
        // bit 0 lies within the boxes' bits, so 1 comes back.
        EXPECT_EQ(MaskFromBoxes([&](int id) { return BoxTickedFor(mask, id); }), mask & kRightsBoxBits);
    }
    const struct {
        int id, group;
    } groups[] = {{1013, 0}, {1018, 0}, {1079, 1}, {1080, 2}, {1124, 3}, {1022, -1}};
    for (auto g : groups)
        EXPECT_EQ(RightsBoxGroup(g.id), g.group) << g.id;
    // RightsAllGroup takes a different set of ids from RightsBoxGroup: 1024 leads to group 2,
    // while 1013, itself a box of group 0, gives -1.
    EXPECT_EQ(RightsAllGroup(1024), 2);
    EXPECT_EQ(RightsAllGroup(1013), -1);
}

// Gives each test its own data folder with two logins: the administrator the folder comes with,
// and anna, who is not one. The expected row counts and the last-administrator refusals depend on
// exactly this starting state.
class LoginAdministrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KalPassword::SetIterations(1000);   // the logins made here need no strong hashes
        ASSERT_EQ(data.Open(folder.Path()), "");
        fs = data.GetFileSet();
        admin = OmbraLogin(fs, KalDataFolder::AdminName, KalDataFolder::AdminPassword).GetId();
        OmbraLogin anna(fs, data.Engine().GetNextId(1));
        anna.SetName("anna");
        anna.SetPassWort(kAnnaPassword);
        // Bit 0 is web access, so 0x6 starts anna without it. Tests then expect 0x7 once web is
        // ticked and 0x6 again once it is cleared.
        anna.SetRechte(0x6);   // bits beside web access, kept by every store
        // Rights for a single calendar make one LoginRights row, which the deletion test counts
        // before and after.
        anna.SetKalRecht(data.ImportKal(), 0x1ff);
        ASSERT_EQ(anna.Save(fs), 0);
        annaId = anna.GetId();
    }
    // The iteration count is set on KalPassword itself, not on an object, so without this reset
    // the low value would carry over into later tests of the same process.
    void TearDown() override { KalPassword::SetIterations(KalPassword::DefaultIterations); }

    // The entry the users dialog shows for a login, untouched.
    LoginEntry Shown(const OmbraLogin& login)
    {
        // The values follow the field order of LoginEntry: name, password, default calendar,
        // admin, web. The password field receives what GetPassWort returns, which for a stored
        // login is the record and not the typed password.
        return {login.GetName().GetS(), login.GetPassWort().GetS(), login.GetDefaultKal(), login.GetAdmin() != 0,
                (login.GetRechte() & 1) != 0};
    }

    // Declared before data because members are destroyed in reverse order: the KalDataFolder
    // opened on this path goes first, the folder afterwards. fs is obtained from data and is not
    // released here.
    FrameTestFolder folder{"users"};
    KalDataFolder data;
    FileSet* fs = nullptr;
    int32_t admin = 0, annaId = 0;
};

TEST_F(LoginAdministrationTest, AnUntouchedLoginIsUnchangedAndStoringItKeepsThePassword)
{
    OmbraLogin anna(fs, annaId);
    const std::string record = anna.GetPasswordRecord();
    LoginEntry entry = Shown(anna);
    EXPECT_GT(entry.password.size(), 99u);   // the record is longer than the Part's 99 characters
    EXPECT_FALSE(PasswordChanged(anna, entry.password));
    EXPECT_FALSE(LoginChanged(anna, entry, false));
    // The same untouched entry counts as changed when the third argument is true, so that flag
    // alone is enough to call for a store.
    EXPECT_TRUE(LoginChanged(anna, entry, true));
    ASSERT_EQ(StoreLoginEntry(anna, entry, fs), 0);
    // The login is read again from the store, so this compares the saved record with the one taken
    // before the store, not two states of one object.
    EXPECT_EQ(OmbraLogin(fs, annaId).GetPasswordRecord(), record);
    EXPECT_TRUE(LogsIn(fs, "anna", kAnnaPassword));
}

TEST_F(LoginAdministrationTest, EachFieldCountsAsAChange)
{
    OmbraLogin anna(fs, annaId);
    const LoginEntry shown = Shown(anna);
    // Six copies of the shown entry, each altered in one field, so a missed comparison shows up
    // under its own index. Copies 0 to 4 must count as changed, copy 5 must not.
    std::vector<LoginEntry> changed(6, shown);
    changed[0].name = "anna ";
    changed[1].password = "other";
    changed[2].defaultKal = data.ImportKal();
    changed[3].admin = true;
    changed[4].web = true;
    changed[5].password = kAnnaPassword;   // the password itself typed again: no change
    for (size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(LoginChanged(anna, changed[i], false)) << i;
    EXPECT_FALSE(LoginChanged(anna, changed[5], false));
}

TEST_F(LoginAdministrationTest, RefusalsOfTheStore)
{
    const std::vector<LoginRow> rows = ReadLoginRows(fs);
    ASSERT_EQ(rows.size(), 2u);
    LoginEntry entry = Shown(OmbraLogin(fs, annaId));
    // The rows contain anna herself, so her own name must not count as taken; the id passed in
    // tells her row from the others. Giving her the administrator's name is then refused.
    EXPECT_EQ(CheckLoginStore(annaId, entry, rows), 0);
    entry.name = KalDataFolder::AdminName;
    EXPECT_EQ(CheckLoginStore(annaId, entry, rows), UserText::NameTaken);
    entry = Shown(OmbraLogin(fs, admin));
    EXPECT_EQ(CheckLoginStore(admin, entry, rows), 0);
    entry.admin = false;   // the only administrator
    EXPECT_EQ(CheckLoginStore(admin, entry, rows), UserText::NoAdministrator);
    // The limit is inclusive: exactly kMaxTypedPassword characters pass, one more is refused.
    EXPECT_EQ(CheckTypedPassword(std::string(kMaxTypedPassword, 'p')), 0);
    EXPECT_EQ(CheckTypedPassword(std::string(kMaxTypedPassword + 1, 'p')), UserText::PasswordTooLong);
}

TEST_F(LoginAdministrationTest, ATypedPasswordReplacesTheOldOneAndTheWebBitKeepsTheOthers)
{
    OmbraLogin anna(fs, annaId);
    LoginEntry entry = Shown(anna);
    // The trailing blank belongs to the password. The login checks below accept "New pass " and
    // refuse "New pass", so a store that trimmed the text would fail here.
    entry.password = "New pass ";
    entry.web = true;
    ASSERT_EQ(StoreLoginEntry(anna, entry, fs), 0);
    EXPECT_TRUE(LogsIn(fs, "anna", "New pass "));
    EXPECT_FALSE(LogsIn(fs, "anna", "New pass"));
    EXPECT_FALSE(LogsIn(fs, "anna", kAnnaPassword));
    // 0x6 with bit 0 added is 0x7; clearing web further down takes only that bit away again and
    // leaves 0x6.
    EXPECT_EQ(OmbraLogin(fs, annaId).GetRechte(), 0x7);
    entry = Shown(OmbraLogin(fs, annaId));
    entry.web = false;
    ASSERT_EQ(StoreLoginEntry(anna, entry, fs), 0);
    EXPECT_EQ(OmbraLogin(fs, annaId).GetRechte(), 0x6);
}

TEST_F(LoginAdministrationTest, ANewLoginIsAnAdministratorNobodyCanLogInAs)
{
    const int32_t id = CreateNewLogin(data.Engine());
    ASSERT_GT(id, 0);
    OmbraLogin neu(fs, id);
    EXPECT_EQ(std::string(neu.GetName().GetS()), "Neu");
    EXPECT_EQ(neu.GetAdmin(), 1);
    EXPECT_TRUE(KalPassword::IsRecord(neu.GetPasswordRecord()));
    EXPECT_FALSE(neu.GetPasswordRecord().empty());
    EXPECT_FALSE(LogsIn(fs, "Neu", ""));
    // The stored record typed as a password must not open the login either, just as the empty
    // password does not.
    EXPECT_FALSE(LogsIn(fs, "Neu", neu.GetPasswordRecord().c_str()));
}

TEST_F(LoginAdministrationTest, DeletingALoginTakesItsRightsRowsAndNeverTheLastAdministrator)
{
    // Establishes that there is a rights row to lose; otherwise the count of 0 after the deletion
    // would prove nothing.
    ASSERT_EQ(RowsOf(fs, KalTable::LoginRights, annaId), 1);
    // anna is no administrator, so admin is the last one although two logins exist. The refusal
    // must also leave the login stored.
    EXPECT_EQ(DeleteLogin(fs, admin), DeleteResult::LastAdministrator);
    EXPECT_TRUE(OmbraLogin(fs, admin).IsStored());
    EXPECT_EQ(DeleteLogin(fs, annaId), DeleteResult::Deleted);
    EXPECT_FALSE(OmbraLogin(fs, annaId).IsStored());
    EXPECT_EQ(RowsOf(fs, KalTable::LoginRights, annaId), 0);
    EXPECT_EQ(ReadLoginRows(fs).size(), 1u);
}

TEST_F(LoginAdministrationTest, SchemasAreMadeAtOnceAndDeletedWithTheirRightsRows)
{
    const int32_t id = CreateNewSchema(data.Engine());
    ASSERT_GT(id, 0);
    std::vector<LoginRow> schemas = ReadSchemaRows(fs);
    ASSERT_EQ(schemas.size(), 1u);
    EXPECT_EQ(schemas[0].name, "Neu");
    // The third argument 1 opens the id as a rights schema instead of a login. Its rights go
    // through SaveRightSchema into the SchemaRights table, counted below.
    OmbraLogin schema(fs, id, 1);
    schema.SetKalRecht(1, 0x7);   // the default calendar of whoever takes it
    ASSERT_EQ(schema.SaveRightSchema(fs), 0);
    EXPECT_EQ(RowsOf(fs, KalTable::SchemaRights, id), 1);
    EXPECT_EQ(OmbraLogin(fs, id, 1).GetKalRecht(1), 0x7);
    ASSERT_EQ(DeleteSchema(fs, id), 0);
    EXPECT_TRUE(ReadSchemaRows(fs).empty());
    EXPECT_EQ(RowsOf(fs, KalTable::SchemaRights, id), 0);
}

// ---- the user table ---------------------------------------------------------------------------

namespace {

// Builds a table row with id 0 standing for a login still to be created. Calendar cell, schema
// cell and web flag keep the defaults of UserTableRow until a test sets them.
UserTableRow Row(const char* name, int32_t id, const char* password = "", const char* confirm = "", bool admin = false)
{
    UserTableRow row;
    row.name = name;
    row.password = password;
    row.confirm = confirm;
    row.admin = admin;
    row.id = id;
    return row;
}

}   // namespace

TEST(UserTableRowsTest, ChecksAtOk)
{
    const std::string tooLong(kMaxTypedPassword + 1, 'x');
    // Each case expects one message text, with 0 for no problem, plus the cell it points to. In
    // "name twice" the blanks around " bob " are ignored, so it clashes with "bob", and the first
    // of the two rows, 0, is reported. An empty password is accepted for id 5 but not for id 0.
    const struct {
        const char* what;
        std::vector<UserTableRow> rows;
        int text;
        size_t row;
        int column;
    } cases[] = {
        {"fine", {Row("admin", 5, "", "", true), Row("bob", 0, "pw", "pw")}, 0, 0, 0},
        {"blank name", {Row("admin", 5, "", "", true), Row("   ", 6)}, UserText::TableNoName, 1, UserColumn::Name},
        {"name twice",
         {Row("bob", 6), Row("admin", 5, "", "", true), Row(" bob ", 0, "a", "a")},
         UserText::TableNameTwice,
         0,
         UserColumn::Name},
        {"passwords differ",
         {Row("admin", 5, "a", "b", true)},
         UserText::TablePasswordsDiffer,
         0,
         UserColumn::Password},
        {"trailing blank differs",
         {Row("admin", 5, "a ", "a", true)},
         UserText::TablePasswordsDiffer,
         0,
         UserColumn::Password},
        {"password too long",
         {Row("admin", 5, tooLong.c_str(), tooLong.c_str(), true)},
         UserText::PasswordTooLong,
         0,
         UserColumn::Password},
        {"new login without password",
         {Row("admin", 5, "", "", true), Row("bob", 0)},
         UserText::NewLoginNeedsPassword,
         1,
         UserColumn::Password},
        {"no administrator", {Row("admin", 5), Row("bob", 6)}, UserText::NoAdministrator, 0, UserColumn::Admin},
    };
    for (const auto& c : cases) {
        const UserTableProblem problem = CheckUserTableRows(c.rows);
        EXPECT_EQ(problem.text, c.text) << c.what;
        // Row and column are compared only when a problem is expected; for a clean table they
        // carry no tested meaning.
        if (c.text) {
            EXPECT_EQ(problem.row, c.row) << c.what;
            EXPECT_EQ(problem.column, c.column) << c.what;
        }
    }
    // Rows marked for deletion are not checked, and do not count as administrators.
    std::vector<UserTableRow> rows = {Row("admin", 5, "", "", true), Row("", 0), Row("admin", 6, "a", "b")};
    rows[1].remove = rows[2].remove = true;
    EXPECT_EQ(CheckUserTableRows(rows).text, 0);
    // The one row that supplied the administrator is now marked too, so the table fails although
    // its admin flag is still set.
    rows[0].remove = true;
    EXPECT_EQ(CheckUserTableRows(rows).text, UserText::NoAdministrator);
}

TEST(UserTableRowsTest, ListCellsTakeOnlyTheIndexOfAnEntry)
{
    // An accepted index runs from 0 to entries - 1: with 3 entries "2" passes and "3" gives -1.
    // Empty text counts as index 0 and a leading zero is allowed, while a sign, a blank, trailing
    // letters or an overflowing number give -1.
    const struct {
        const char* text;
        int entries;
        int index;
    } cases[] = {
        {"", 3, 0},    {"0", 3, 0},   {"2", 3, 2},
        {"3", 3, -1},  {"02", 3, 2},  {"-1", 3, -1},
        {" 1", 3, -1}, {"1x", 3, -1}, {"99999999999999999999", 3, -1},
        {"0", 1, 0},   {"1", 1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListCellIndex(c.text, c.entries), c.index) << c.text;
        EXPECT_EQ(ListCellAccepts(c.text, c.entries), c.index >= 0) << c.text;
    }
}

TEST_F(LoginAdministrationTest, TheUserTableStoresEveryRowInOneTransaction)
{
    const int32_t schemaId = CreateNewSchema(data.Engine());
    OmbraLogin schema(fs, schemaId, 1);
    schema.SetKalRecht(1, 0x3);
    ASSERT_EQ(schema.SaveRightSchema(fs), 0);
    UserTableLists lists;
    // The cells hold positions in these lists, not ids. Position 0 holds id 0 in both, so the "1"
    // set for anna below picks the import calendar and the new schema.
    lists.kalIds = {0, data.ImportKal()};
    lists.schemaIds = {0, schemaId};

    std::vector<UserTableRow> rows = {Row(" admin ", admin, "", "", true), Row("anna", annaId),
                                      Row("carl", 0, "Carl pw  ", "Carl pw  ")};
    rows[1].kalCell = "1";
    rows[1].schemaCell = "1";
    rows[1].web = true;
    ASSERT_EQ(CheckUserTableRows(rows).text, 0);
    ASSERT_EQ(StoreUserTableRows(data.Engine(), rows, lists), 0);
    EXPECT_TRUE(LogsIn(fs, KalDataFolder::AdminName, KalDataFolder::AdminPassword));   // blanks taken off the name
    EXPECT_TRUE(LogsIn(fs, "anna", kAnnaPassword));                                    // empty cells: kept
    EXPECT_TRUE(LogsIn(fs, "carl", "Carl pw  "));                                      // trailing blanks kept
    EXPECT_FALSE(LogsIn(fs, "carl", "Carl pw"));
    OmbraLogin anna(fs, annaId);
    EXPECT_EQ(anna.GetDefaultKal(), data.ImportKal());
    EXPECT_EQ(anna.GetRechte(), 0x7);
    // The fixture gave anna 0x1ff on this calendar. Taking the schema replaces that with 0x3,
    // which the schema holds under key 1, rather than adding to it.
    EXPECT_EQ(anna.GetKalRecht(data.ImportKal()), 0x3);   // the schema's default-calendar rights

    // A row that cannot be stored (a name over 99 characters) leaves every row as it was.
    rows = {Row("admin", admin, "", "", true), Row("anna", annaId), Row(std::string(120, 'z').c_str(), 0, "p", "p")};
    // anna's deletion stands before the row that fails, so finding her still stored afterwards
    // shows that work on earlier rows is undone. The three logins left are admin, anna and carl.
    rows[1].remove = true;
    EXPECT_NE(StoreUserTableRows(data.Engine(), rows, lists), 0);
    EXPECT_TRUE(OmbraLogin(fs, annaId).IsStored());
    EXPECT_EQ(ReadLoginRows(fs).size(), 3u);

    // Without the failing row the same batch goes through, and the deletion takes anna's rights
    // rows with her.
    rows.pop_back();
    ASSERT_EQ(StoreUserTableRows(data.Engine(), rows, lists), 0);
    EXPECT_FALSE(OmbraLogin(fs, annaId).IsStored());
    EXPECT_EQ(RowsOf(fs, KalTable::LoginRights, annaId), 0);
}
