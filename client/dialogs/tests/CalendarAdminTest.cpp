// The calendar administration's logic on a real engine: the table of all calendars (colours,
// cell lists, checks, the store of every row), holidays, calendar selections (applying and
// storing) and the reminder calendar's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CalendarAdminTexts.h"
#include "DialogTestData.h"
#include "FrameTestFolder.h"
#include "GridCellText.h"
#include "HolidayRules.h"
#include "KalDataFolder.h"
#include "KalPassword.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "KalSelections.h"
#include "KalenderTableRows.h"
#include "LocalCalendars.h"
#include "OmbraLogin.h"

using namespace kaltable;

namespace {

std::string Name(const OmbraBenutzer* kal)
{
    return kal ? kal->GetText().GetS() : "";
}

// Walks the engine's list and returns the first calendar of that name, or null when there is none.
OmbraBenutzer* Find(OmbraKalender& k, const std::string& name)
{
    for (OmbraBenutzer* kal = k.GetBenutzer(); kal; kal = kal->GetNext())
        if (Name(kal) == name)
            return kal;
    return nullptr;
}

// A row as NewRow makes it, with its default colour and id "0", and a name on top.
Row Named(const std::string& name)
{
    Row row = NewRow();
    row[kName] = name;
    return row;
}

}   // namespace

class CalendarAdminTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The iteration count is static and outlasts the test, so it is lowered before the data is
        // opened and put back in TearDown.
        KalPassword::SetIterations(1000);
        ASSERT_EQ(data.Open(folder.Path()), "");
        office = data.ImportKal();
        team = Find(K(), "Team")->GetId();
    }
    void TearDown() override { KalPassword::SetIterations(KalPassword::DefaultIterations); }
    OmbraKalender& K() { return data.Engine(); }
    FileSet* Fs() { return data.GetFileSet(); }

    // Declared before data, so it is destroyed after it: the engine lets go of its files while the
    // folder object still exists.
    FrameTestFolder folder{"caladmin"};
    KalDataFolder data;
    int32_t office = 0, team = 0;
};

// ---- the table of all calendars ------------------------------------------------------------------

TEST(KalenderTableRowsTest, ArrangeEvenlyStepsTruncateAndClamp)
{
    const struct {
        int lines, from, to;
        std::vector<int> inner;
    } cases[] = {{3, 0, 200, {100}},
                 {5, 0, 255, {63, 126, 189}},
                 {4, 250, 0, {167, 84}},
                 {4, 10, 0, {7, 4}},
                 {3, 300, 310, {255}}};
    for (const auto& c : cases) {
        std::vector<Row> rows(size_t(c.lines), NewRow());
        rows.front()[kRed] = std::to_string(c.from);
        rows.back()[kRed] = std::to_string(c.to);
        ASSERT_TRUE(ArrangeEvenly(rows, 0, c.lines - 1));
        for (size_t i = 0; i < c.inner.size(); ++i) {
            EXPECT_EQ(rows[i + 1][kRed], std::to_string(c.inner[i])) << c.from << "->" << c.to << " line " << i + 1;
            // Green and blue are equal in all lines, so their steps are zero and the defaults 128
            // and 0 remain; the colour text must follow the new red.
            EXPECT_EQ(rows[i + 1][kColour], rows[i + 1][kRed] + ",128,0");
        }
        // The last line keeps its own text, even 310, and is not computed from the steps, which
        // would end at 252 instead of 255 in the second case.
        EXPECT_EQ(rows.back()[kRed], std::to_string(c.to));
    }
    std::vector<Row> two(2, NewRow());
    // Two lines have none between them to colour, so the call reports failure.
    EXPECT_FALSE(ArrangeEvenly(two, 0, 1));
}

TEST(KalenderTableRowsTest, ColoursChannelsAndRandom)
{
    Row row = NewRow();
    EXPECT_EQ(row[kColour], "255,128,0");
    TakeColourText(row, "0,128,255");
    EXPECT_EQ(row[kRed], "0");
    EXPECT_EQ(row[kGreen], "128");
    EXPECT_EQ(row[kBlue], "255");
    // The cell text is shown as typed, but the channel's value keeps the low byte: 300 - 256 = 44.
    row[kRed] = "300";
    EXPECT_EQ(ColourText(row), "300,128,255");
    EXPECT_EQ(ChannelValue("300"), 44);
    std::vector<Row> rows(3, NewRow());
    int next = 0;
    // The generator yields 7, 14, 21 and so on, which shows the order of the draws: red, green,
    // blue of one line, then the next line. Both bounds are included and row 0 keeps its default.
    RandomColours(rows, 1, 2, [&] { return next += 7; });
    EXPECT_EQ(rows[0][kColour], "255,128,0");
    EXPECT_EQ(rows[1][kColour], "7,14,21");
    EXPECT_EQ(rows[2][kColour], "28,35,42");
}

TEST(KalenderTableRowsTest, CellListsSplitAtSemicolons)
{
    // The first colon parts the address from the calendar name; without a colon the name is empty.
    EXPECT_EQ(SplitPartners("a@x:Team;b@x"), (std::vector<Partner>{{"a@x", "Team"}, {"b@x", ""}}));
    EXPECT_TRUE(SplitPartners(";;;").empty());
    // An entry without an address is dropped, and colons after the first belong to the name.
    EXPECT_EQ(SplitPartners(":Team;c@x:A:B"), (std::vector<Partner>{{"c@x", "A:B"}}));
    EXPECT_EQ(SplitIps(";10.0.0.1;;10.0.0.2;"), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
}

TEST(KalenderTableRowsTest, CellRulesFollowTheLinkAndSslCells)
{
    Row row = NewRow();
    // The selection column cannot be edited in any of these states, and the third argument, when
    // true, closes the Delete cell as well.
    EXPECT_FALSE(MayEdit(row, kSelect, false));
    EXPECT_FALSE(MayEdit(row, kDelete, true));
    EXPECT_TRUE(MayEdit(row, kDelete, false));
    EXPECT_FALSE(MayEdit(row, kServer, false));
    EXPECT_TRUE(IsGrey(row, kServer));
    // The cells open in two stages: the link opens the server cell, and the encryption cells
    // additionally need SSL, ticked further down.
    row[kLinked] = gridtext::CheckText(true);
    EXPECT_TRUE(MayEdit(row, kServer, false));
    EXPECT_FALSE(MayEdit(row, kMinEncryption, false));
    EXPECT_TRUE(IsGrey(row, kMinEncryption));
    row[kSsl] = gridtext::CheckText(true);
    EXPECT_TRUE(MayEdit(row, kMinEncryption, false));
    EXPECT_FALSE(IsGrey(row, kMinKeyExchange));
    EXPECT_FALSE(IsGrey(row, kName));
}

TEST(KalenderTableRowsTest, ChecksStopAtTheFirstFailingCell)
{
    int asked = 0;
    // Stands for the deletion question and counts how often it is put, so the checks below can
    // prove when it is not asked.
    auto yes = [&] {
        ++asked;
        return true;
    };
    // " B " and "B" collide, so surrounding spaces do not make a name different. The result points
    // to the earlier row of the pair, index 1.
    std::vector<Row> rows = {Named("A"), Named(" B "), Named("B"), Named("C")};
    EXPECT_EQ(CheckRows(rows, yes).text, 778);
    EXPECT_EQ(CheckRows(rows, yes).row, 1);
    EXPECT_EQ(CheckRows(rows, yes).column, kName);
    rows[2][kDelete] = gridtext::CheckText(true);   // marked rows still count as later names
    EXPECT_EQ(CheckRows(rows, yes).text, 778);
    // With the duplicate out of the way the check gets as far as row 3, where the letter o makes
    // the number unreadable.
    rows[1][kName] = "B2";
    rows[3][kMinKeyExchange] = "1o24";
    EXPECT_EQ(CheckRows(rows, yes).text, 779);
    EXPECT_EQ(CheckRows(rows, yes).column, kMinKeyExchange);
    // An empty number cell passes: the next result is about the name, and the last check succeeds
    // with this cell still empty.
    rows[3][kMinKeyExchange] = "";
    // One character over the limit of 69, which the result hands back for the message.
    rows[3][kName] = std::string(70, 'n');
    CheckResult tooLong = CheckRows(rows, yes);
    EXPECT_EQ(tooLong.text, admintext::kTooLong);
    EXPECT_EQ(tooLong.limit, 69);
    rows[3][kName] = "C";
    rows[3][kPartners] = "a@x:Te\nam";
    EXPECT_EQ(CheckRows(rows, yes).text, admintext::kLineBreak);
    EXPECT_EQ(CheckRows(rows, yes).column, kPartners);
    rows[3][kPartners] = "";
    EXPECT_EQ(CheckRows(rows, yes).text, 0);
    EXPECT_EQ(asked, 0) << "a marked row with id 0 is dropped without question";

    // An id other than 0 marks a stored calendar, whose deletion needs the user's consent. Two are
    // marked, yet the counter goes from 0 to 1.
    rows[0][kId] = "150";
    rows[0][kDelete] = gridtext::CheckText(true);
    rows[1][kId] = "151";
    rows[1][kDelete] = gridtext::CheckText(true);
    EXPECT_EQ(CheckRows(rows, yes).text, 0);
    EXPECT_EQ(asked, 1) << "asked once however many are marked";
    CheckResult declined = CheckRows(rows, [] { return false; });
    // A declined question is reported as a failure of its own, at the first marked row.
    EXPECT_EQ(declined.text, 780);
    EXPECT_EQ(declined.row, 0);
}

TEST_F(CalendarAdminTest, TheTableStoresEveryRowInOneTransaction)
{
    std::vector<Row> rows;
    for (OmbraBenutzer* kal = K().GetBenutzer(); kal; kal = kal->GetNext())
        rows.push_back(RowOf(*kal));
    ASSERT_EQ(rows.size(), 2u);
    // The order of the engine's list is not assumed, so Team is looked up by name.
    Row& teamRow = rows[0][kName] == "Team" ? rows[0] : rows[1];
    teamRow[kRed] = "300";
    teamRow[kPartners] = "a@x:Team;b@x";
    teamRow[kLinked] = gridtext::CheckText(false);
    teamRow[kServer] = "kept.example";   // the link cell is clear: not stored
    rows.push_back(Named("Fresh"));
    rows.back()[kLinked] = gridtext::CheckText(true);
    rows.back()[kServer] = "peer.example";
    rows.back()[kIps] = "10.0.0.1;10.0.0.2";
    rows.push_back(Named("Dropped"));
    rows.back()[kDelete] = gridtext::CheckText(true);
    ASSERT_EQ(StoreRows(K(), rows), 0);
    // StoreRows writes the new id back into the row, which started with "0".
    EXPECT_NE(rows[2][kId], "0");

    // Loaded into a fresh record from the file set, so the checks see what was stored and not the
    // engine's list in memory.
    OmbraBenutzer stored;
    ASSERT_EQ(stored.Load(Fs(), team), 0);
    // Red is the lowest byte of the colour, and the cell's 300 arrives there as 44.
    EXPECT_EQ(stored.GetFarbe() & 0xFF, 44);
    EXPECT_EQ(stored.GetEMailCount(), 2);
    // Index 1 is the second partner, b@x, which has no calendar name.
    EXPECT_STREQ(stored.GetEMailKal(1).GetS(), "");
    EXPECT_EQ(stored.GetServerName().Length(), 0);
    OmbraBenutzer fresh;
    ASSERT_EQ(fresh.Load(Fs(), std::stoi(rows[2][kId])), 0);
    // Named set no colour, so the default 255,128,0 is stored: red in the low byte, green times
    // 256.
    EXPECT_EQ(fresh.GetFarbe(), 255 + 128 * 256);
    EXPECT_STREQ(fresh.GetServerName().GetS(), "peer.example");
    // This and the key exchange below are defaults of a new row as well, since the test did not
    // fill those cells.
    EXPECT_EQ(fresh.GetMinEncryptionStrength(), 128);
    EXPECT_EQ(fresh.GetMinKeyExchange(), 1024);
    EXPECT_EQ(fresh.GetFlags(), 4) << "a new link checks the certificate";
    String ip;
    EXPECT_TRUE(fresh.GetIp(1, ip));
    EXPECT_STREQ(ip.GetS(), "10.0.0.2");

    // A failure part-way stores none of it: the first new row is not created, Team not renamed.
    K().LoadBenutzerKal();
    // The order matters: a rename and a new calendar come before the row that fails, so there are
    // earlier changes which must be undone.
    std::vector<Row> bad = {RowOf(*K().GetBenutzer(team)), Named("Never"), Named("Broken")};
    bad[0][kName] = "Renamed";
    bad[2][kLinked] = gridtext::CheckText(true);
    // The line break makes the third row fail.
    bad[2][kIps] = "10.0.0.1\n";
    EXPECT_NE(StoreRows(K(), bad), 0);
    // The second row must not keep an id of a calendar that was rolled back.
    EXPECT_EQ(bad[1][kId], "0");
    // Reads the list again from the store; the memory could still show the rename or the new
    // calendar.
    K().LoadBenutzerKal();
    EXPECT_EQ(Find(K(), "Never"), nullptr);
    EXPECT_NE(Find(K(), "Team"), nullptr);
    EXPECT_EQ(Find(K(), "Renamed"), nullptr);

    // A marked stored calendar is deleted.
    std::vector<Row> del = {RowOf(*K().GetBenutzer(team))};
    del[0][kDelete] = gridtext::CheckText(true);
    ASSERT_EQ(StoreRows(K(), del), 0);
    K().LoadBenutzerKal();
    EXPECT_EQ(K().GetBenutzer(team), nullptr);
}

// ---- holidays --------------------------------------------------------------------------------

namespace {

// Stores a default holiday of a country for one date. The first three states say where it applies,
// the next three where it does not; the tests use 99 for everywhere.
void AddDefault(FileSet* fs, int country, XDatum date, const char* name, std::vector<int> states)
{
    namespace H = KalHolidayDateField;
    KalTransaction tx(0);
    KalRow row = KalRow::ByKey(fs, KalTable::HolidayDate,
                               KalKey()
                                   .Int(int16_t(country))
                                   .Int(int16_t(date.GetYear()))
                                   .Int(int16_t(date.GetMonth()))
                                   .Int(int16_t(date.GetDay()))
                                   .Int(0)
                                   .Data());
    ASSERT_TRUE(row);
    row.SetText(H::Name, name);
    const short fields[] = {H::State1, H::State2, H::State3, H::Except1, H::Except2, H::Except3};
    // Unused places are filled with 50: {1} is stored as 1, 50, 50, 50, 50, 50.
    for (size_t i = 0; i < 6; ++i)
        row.Set(fields[i], i < states.size() ? states[i] : 50);
    ASSERT_EQ(row.Save(), 0);
    // Empties the row handle before the commit, so that no row outlasts the transaction; AddState
    // does the same.
    row = KalRow();
    ASSERT_EQ(tx.Commit(), 0);
}

// Stores a state's name under the key of country and state, so that the descriptions can show
// names instead of numbers.
void AddState(FileSet* fs, int country, int state, const char* name)
{
    KalTransaction tx(0);
    KalRow row = KalRow::ByKey(fs, KalTable::HolidayState, KalKey().Int(int16_t(country)).Int(int16_t(state)).Data());
    row.SetText(4, name);
    ASSERT_EQ(row.Save(), 0);
    row = KalRow();
    ASSERT_EQ(tx.Commit(), 0);
}

}   // namespace

TEST_F(CalendarAdminTest, HolidayStoreRules)
{
    const XDatum may1(1, 5, 2026), jul4(4, 7, 2026), aug8(8, 8, 2026);
    // 99 with the exceptions 2 and 3 becomes "everywhere except in North,South", while the single
    // state 1 on the next line becomes "in East".
    AddDefault(Fs(), 10, may1, "Labour Day", {99, 50, 50, 2, 3});
    AddDefault(Fs(), 10, jul4, "Summer Day", {1});
    AddState(Fs(), 10, 2, "North");
    AddState(Fs(), 10, 3, "South");
    AddState(Fs(), 10, 1, "East");

    const DefaultHoliday labour = FindDefaultHoliday(Fs(), 10, may1);
    ASSERT_TRUE(labour.found);
    EXPECT_EQ(DescribeDefaultHoliday(labour, 10, Fs()), "A default holiday everywhere except in North,South");
    EXPECT_EQ(DescribeDefaultHoliday(FindDefaultHoliday(Fs(), 10, jul4), 10, Fs()), "A default holiday in East");
    // Defaults belong to one country, so the same date finds nothing for country 11.
    EXPECT_FALSE(FindDefaultHoliday(Fs(), 11, may1).found);

    // Renamed without a box: 2; the default name back: no row; Delete (deactivated): 0.
    ASSERT_EQ(StoreHoliday(Fs(), 10, may1, "May Day", false, false), 0);
    // The stored state tells the cases apart: 0 is switched off, 1 is a holiday that was ticked or
    // is the user's own, 2 is a default under another name.
    EXPECT_EQ(FindUserHoliday(Fs(), may1).state, 2);
    ASSERT_EQ(StoreHoliday(Fs(), 10, may1, "Labour Day", false, false), 0);
    // Giving the default name back removes the user's row, as it would say nothing the default
    // does not.
    EXPECT_FALSE(FindUserHoliday(Fs(), may1).found);
    ASSERT_EQ(StoreHoliday(Fs(), 10, may1, "Labour Day", false, true), 0);
    EXPECT_EQ(FindUserHoliday(Fs(), may1).state, 0);
    EXPECT_EQ(FindUserHoliday(Fs(), may1).name, "Labour Day");
    ASSERT_EQ(StoreHoliday(Fs(), 10, may1, "", true, false), 0);
    EXPECT_EQ(FindUserHoliday(Fs(), may1).name, "Labour Day") << "an empty name is the default's";
    EXPECT_EQ(FindUserHoliday(Fs(), may1).state, 1);

    // A user holiday on a default's date replaces its entry; an empty new one stores nothing.
    ASSERT_EQ(StoreHoliday(Fs(), 10, jul4, "Company Day", false, false), 0);
    ASSERT_EQ(StoreHoliday(Fs(), 10, aug8, "", false, false), 0);
    // Without a name and without a default to take one from, there is nothing to store, yet the
    // call succeeds.
    EXPECT_FALSE(FindUserHoliday(Fs(), aug8).found);
    ASSERT_EQ(StoreHoliday(Fs(), 10, aug8, "Party", false, false), 0);
    EXPECT_EQ(FindUserHoliday(Fs(), aug8).state, 1);
    // A name that is too long is refused with a text id, and the row stored before stays as it
    // was.
    EXPECT_EQ(StoreHoliday(Fs(), 10, aug8, std::string(70, 'x'), false, false), admintext::kTooLong);
    EXPECT_EQ(FindUserHoliday(Fs(), aug8).name, "Party");
    // The user's rows take the place of the defaults on the same date: July 4 shows "Company Day"
    // and not "Summer Day" beside it. The entries come in order of date.
    EXPECT_EQ(HolidaysOfYear(Fs(), 10, 2026),
              (std::vector<HolidayEntry>{
                  {"Labour Day", may1.GetValue()}, {"Company Day", jul4.GetValue()}, {"Party", aug8.GetValue()}}));
    // Default holidays are stored for one year, so 2025 has none.
    EXPECT_TRUE(HolidaysOfYear(Fs(), 10, 2025).empty());

    // A year outside the accepted range is replaced by the year of the given date; 1800 and 10000
    // fall back to 2027, while 1901 is accepted.
    EXPECT_EQ(HolidayYear(1800, XDatum(3, 2, 2027)), 2027);
    EXPECT_EQ(HolidayYear(10000, XDatum(3, 2, 2027)), 2027);
    EXPECT_EQ(HolidayYear(1901, XDatum(3, 2, 2027)), 1901);
    EXPECT_EQ(GetBundeslandName(10, 9, Fs()), "");
}

// ---- calendar selections ------------------------------------------------------------------------

TEST_F(CalendarAdminTest, ShowKalListEdgeCases)
{
    const int32_t third = dialogtest::AddCalendar(K(), "Third");
    const int32_t linkA = dialogtest::AddCalendar(K(), "LinkA", "a.example");
    const int32_t linkB = dialogtest::AddCalendar(K(), "LinkB", "b.example");
    ASSERT_GT(linkB, 0);
    // Starting point for all cases: only Office is shown and Team, though hidden, is current. Each
    // case then builds on the state the one before left behind.
    for (OmbraBenutzer* kal = K().GetBenutzer(); kal; kal = kal->GetNext())
        kal->SetShow(kal->GetId() == office);
    ASSERT_EQ(K().SetAktBenutzer(team), 0);

    // 0 and two calendars: the current one stays and comes first.
    std::vector<int32_t> ids = {0, office, third};
    // ids is changed in place: 0 is replaced by the current calendar, so {0, office, third} comes
    // back as {team, office, third}.
    EXPECT_EQ(ShowKalList(K(), 0, ids), KalSelectionReload{});
    EXPECT_EQ(ids, (std::vector<int32_t>{team, office, third}));
    EXPECT_EQ(K().GetAktBenutzer()->GetId(), team);
    EXPECT_EQ(K().GetSortKals()[0], team);
    EXPECT_TRUE(K().GetBenutzer(third)->GetShow());

    // A linked current calendar does not become current; one new linked: mode 0 and its id.
    ids = {linkA};
    EXPECT_EQ(ShowKalList(K(), linkA, ids), (KalSelectionReload{0, linkA}));
    EXPECT_EQ(K().GetAktBenutzer()->GetId(), team);
    // Team was not asked for but is still current, so it is appended behind the linked calendar.
    EXPECT_EQ(ids, (std::vector<int32_t>{linkA, team}));
    // Third was shown by the case before and is missing from this list, so it is hidden again.
    EXPECT_FALSE(K().GetBenutzer(third)->GetShow());

    // Two newly shown linked calendars: mode 1 and the first one's id.
    K().GetBenutzer(linkA)->SetShow(0);
    // LinkA was hidden just before, so both links count as newly shown; otherwise only LinkB
    // would, as in the case of one link.
    ids = {linkA, linkB};
    EXPECT_EQ(ShowKalList(K(), 0, ids), (KalSelectionReload{1, linkA}));

    // -1 as the current calendar is the login's default calendar (Office), not its id.
    ids = {-1};
    ShowKalList(K(), -1, ids);
    EXPECT_EQ(K().GetAktBenutzer()->GetId(), office);
    EXPECT_EQ(ids, (std::vector<int32_t>{office}));

    // -1 for a login without a default calendar is dropped.
    ASSERT_GT(dialogtest::AddLogin(K(), "plain", {{office, 0xFFFF}, {team, 0xFFFF}}), 0);
    ASSERT_TRUE(dialogtest::LogInAs(K(), "plain"));
    K().SetAktBenutzer(team);
    ids = {-1, office};
    ShowKalList(K(), -1, ids);
    // The -1 is gone and Team, current but not listed, is appended.
    EXPECT_EQ(ids, (std::vector<int32_t>{office, team}));
    EXPECT_EQ(K().GetAktBenutzer()->GetId(), team);
}

TEST_F(CalendarAdminTest, SelectionsStoreReadApplyAndDelete)
{
    const int32_t id = K().GetNextId(1);
    KalSelectionRecord shown;
    shown.name = "Both";
    shown.savedFor = 0;
    shown.platz = 4;   // workstation 3
    shown.loginId = 7;
    shown.currentKal = team;
    // 0 and -1 are placeholders for the current and the default calendar. They are stored as they
    // stand and resolved when the selection is applied.
    shown.members = {0, office, -1};
    ASSERT_EQ(StoreKalSelection(Fs(), id, shown), 0);
    KalSelectionRecord stored;
    ASSERT_EQ(ReadKalSelection(Fs(), id, stored), 0);
    EXPECT_FALSE(KalSelectionChanged(stored, shown));
    EXPECT_EQ(stored.platz, 4);
    EXPECT_EQ(stored.members, shown.members);

    KalSelectionRecord reordered = stored;
    std::swap(reordered.members[1], reordered.members[2]);
    EXPECT_TRUE(KalSelectionChanged(stored, reordered)) << "a reorder alone is a change";
    KalSelectionRecord renamed = stored;
    // Names are compared exactly, so a change of case alone counts as a change.
    renamed.name = "both";
    EXPECT_TRUE(KalSelectionChanged(stored, renamed));

    shown.members = {office};   // fewer members: the rows beyond are gone
    ASSERT_EQ(StoreKalSelection(Fs(), id, shown), 0);
    ASSERT_EQ(ReadKalSelection(Fs(), id, stored), 0);
    EXPECT_EQ(stored.members, (std::vector<int32_t>{office}));

    K().SetAktBenutzer(office);
    EXPECT_EQ(ApplyKalSelection(K(), id), KalSelectionReload{});
    // Team becomes current though the only member is Office, because currentKal of the record
    // decides.
    EXPECT_EQ(K().GetAktBenutzer()->GetId(), team);

    const std::vector<KalSelectionRow> rows = ReadKalSelectionRows(Fs());
    ASSERT_EQ(rows.size(), 1u);
    // The row was saved for workstation key 4, so it is listed there and not for key 5, whatever
    // the login.
    EXPECT_TRUE(KalSelectionListed(rows[0], false, 4, true, 99));
    EXPECT_FALSE(KalSelectionListed(rows[0], false, 5, true, 99));

    ASSERT_EQ(DeleteKalSelection(Fs(), id), 0);
    EXPECT_TRUE(ReadKalSelectionRows(Fs()).empty());
    // Reading a deleted selection still returns 0 and gives no members, so the return value does
    // not tell whether it exists.
    ASSERT_EQ(ReadKalSelection(Fs(), id, stored), 0);
    EXPECT_TRUE(stored.members.empty());
}

TEST(KalSelectionsTest, FilterAndBlockMoves)
{
    // The third value says for whom a row is saved: 0 for a workstation, 1 for a login, 2 for
    // everybody. The fourth and fifth are the workstation key and the login it is compared with.
    const KalSelectionRow forPlatz{1, "P", 0, 4, 0}, forLogin{2, "L", 1, 0, 12}, forAll{3, "A", 2, 0, 0};
    EXPECT_TRUE(KalSelectionListed(forAll, true, 1, true, 1));
    EXPECT_FALSE(KalSelectionListed(forAll, false, 4, true, 12)) << "everybody's rows: administrators only";
    EXPECT_TRUE(KalSelectionListed(forPlatz, false, 4, true, 12));
    EXPECT_TRUE(KalSelectionListed(forLogin, false, 9, true, 12));
    // The login matches, but the fourth argument is false, and then rows of a login are not
    // listed.
    EXPECT_FALSE(KalSelectionListed(forLogin, false, 9, false, 12));

    std::vector<char> items = {'a', 'B', 'C', 'd', 'E'};
    std::vector<bool> selected = {false, true, true, false, true};
    // B and C move past a, and E moves past d, each by one place.
    MoveSelectedUp(items, selected);
    EXPECT_EQ(std::string(items.begin(), items.end()), "BCaEd");
    // B and C are already at the top and stay, while E closes up behind them; a selected item does
    // not pass another selected one.
    MoveSelectedUp(items, selected);
    EXPECT_EQ(std::string(items.begin(), items.end()), "BCEad");
    MoveSelectedDown(items, selected);
    EXPECT_EQ(std::string(items.begin(), items.end()), "aBCEd");
    // The marks travel with their items, so repeated moves work on the same ones.
    EXPECT_EQ(selected, (std::vector<bool>{false, true, true, true, false}));
}

// ---- the reminder calendar ----------------------------------------------------------------------

TEST(ReminderKeysTest, KeysForAWorkstationAndForALogin)
{
    KalSettingEnding platz;
    platz.platzKey = 5;   // workstation 4
    const ReminderKeys p = ReminderSettingKeys(platz);
    EXPECT_EQ(p.kal, "Platz5");
    // The workstation's number ends each key, and it is the key number 5, not the workstation 4.
    EXPECT_EQ(p.mail, "PlatzAlarmEMail5");
    EXPECT_EQ(p.done, "PlatzAlarmErledigt5");
    KalSettingEnding user;
    user.perUser = true;
    user.loginId = 12;
    const ReminderKeys u = ReminderSettingKeys(user);
    // For a login "User" and its id take the place of the workstation number, so the two kinds of
    // key cannot meet.
    EXPECT_EQ(u.kal, "User12");
    EXPECT_EQ(u.mail, "PlatzAlarmEMailUser12");
    EXPECT_EQ(u.done, "PlatzAlarmErledigtUser12");
}

TEST_F(CalendarAdminTest, LocalCalendarsLeaveLinkedOnesOut)
{
    // Added before Third on purpose: were linked calendars counted, Third would have index 3 and
    // not 2.
    const int32_t linked = dialogtest::AddCalendar(K(), "Linked", "peer.example");
    const int32_t third = dialogtest::AddCalendar(K(), "Third");
    std::vector<std::string> names;
    for (OmbraBenutzer* kal : LocalCalendars(K()))
        names.push_back(Name(kal));
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Linked"), 0);
    EXPECT_EQ(LocalCalendarIndex(K(), linked), -1);
    EXPECT_EQ(LocalCalendarIndex(K(), third), 2);
}
