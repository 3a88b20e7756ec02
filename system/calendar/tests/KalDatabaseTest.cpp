// The calendar data as a database: its creation with the creator's administrator password,
// logins and rights, calendars with working times, settings, holidays and the counters.
#include "KalTestSupport.h"

#include "KalRows.h"
#include "KalSchema.h"
#include "TestData.h"
#include "TestProcess.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <thread>

namespace {

// Checks the calendar engine against a database on disk: tests write through one engine object or
// straight into rows, then read through a second engine, a reloaded login or after a restart, so
// the values compared come from storage and not from the writer's memory. The fixture's fs, dir,
// firstKal and adminId are the shared starting state, a database that already holds one
// administrator and one calendar. The calendar chain and working-time stream tests need no
// database. The counter child test is the body of the processes that the last test starts to
// contend for the same counters.
class KalDatabaseTest : public KalFixture {};

TEST_F(KalDatabaseTest, CreateDatabaseMakesOneAdministratorWithTheCreatorsPasswordAndOneCalendar)
{
    auto k = Engine();
    ASSERT_NE(k->GetBenutzer(), nullptr);
    EXPECT_EQ(k->GetBenutzer()->GetId(), firstKal);
    EXPECT_EQ(k->GetBenutzer()->GetNext(), nullptr);
    EXPECT_STREQ(k->GetBenutzer()->GetText().GetS(), "Office");
    // Id 1 must stay free, because a rights schema uses it as the placeholder for a login's
    // default calendar.
    EXPECT_GT(firstKal, 1);

    // Only the creator's password opens it; there is no built-in one.
    for (const char* wrong : {"", "admin", "password", "adm1n-start!"})
        EXPECT_EQ(k->Login("admin", wrong), 0) << wrong;
    // The refused attempts above must also leave the engine without an active login, not only
    // return 0.
    EXPECT_FALSE(k->IsLoggedIn());
    ASSERT_EQ(k->Login("admin", AdminPassword), 1);
    EXPECT_TRUE(k->IsAdmin());
    EXPECT_EQ(k->GetAktLogin()->GetId(), adminId);
    EXPECT_EQ(k->GetAktLogin()->GetDefaultKal(), firstKal);
    EXPECT_EQ(k->GetAktLogin()->GetRechte() & KalLoginRechtWeb, KalLoginRechtWeb);
    EXPECT_EQ(k->GetKalRecht(firstKal), KalRechtAll);
    EXPECT_EQ(k->GetAktBenutzer()->GetId(), firstKal);

    // The stored record is a salted hash, never the password.
    KalKey key;
    // The login row is read directly by its id, so the record checked below is the one stored, not
    // one handed out by a login object.
    key.Long(adminId);
    KalRow row = KalRow::ByKey(fs, KalTable::Login, key.Data());
    std::string record = row.Text(KalLoginField::Password);
    EXPECT_EQ(record.find(AdminPassword), std::string::npos);
    // With position 0, rfind can match only at index 0, so this is a starts-with test: 0 for a
    // match, npos otherwise.
    EXPECT_EQ(record.rfind("PBKDF2-SHA256$", 0), 0u);
    EXPECT_TRUE(KalPassword::IsRecord(record));
    // The stored record works for the synchronisation's login, the password does not.
    EXPECT_EQ(k->Login("admin", record.c_str(), 1), 1);
    EXPECT_EQ(k->Login("admin", AdminPassword, 1), 0);

    // A second creation is refused, as is one without a password.
    EXPECT_NE(OmbraKalender::CreateDatabase(fs, "admin2", "x"), 0);
    TakeErrorText();
    EXPECT_EQ(k->Login("admin2", "x"), 0);
}

TEST_F(KalDatabaseTest, CreateDatabaseRefusesAnEmptyPasswordAndKeepsTheFileSetEmpty)
{
    // The fixture has already created a database, and a second creation is refused anyway. The
    // folder is removed while the system is stopped so that the refusals below can come only from
    // the empty name or password.
    Stop();
    RemoveFolder(dir);
    Start();
    EXPECT_NE(OmbraKalender::CreateDatabase(fs, "admin", ""), 0);
    EXPECT_NE(OmbraKalender::CreateDatabase(fs, "admin", nullptr), 0);
    EXPECT_NE(OmbraKalender::CreateDatabase(fs, "", "secret"), 0);
    TakeErrorText();
    // An engine can be made on a file set without calendar data: its list is empty and a login
    // gives 0, also for null name and password.
    OmbraKalender k(fs);
    EXPECT_EQ(k.GetBenutzer(), nullptr);
    EXPECT_EQ(k.Login("admin", ""), 0);
    EXPECT_EQ(k.Login(nullptr, nullptr), 0);
}

TEST_F(KalDatabaseTest, PasswordRecordsAreSaltedAndOnlyWellFormedRecordsMatch)
{
    std::string a = KalPassword::Hash("same"), b = KalPassword::Hash("same");
    // The salt makes two records of one password differ, so records can't be compared with each
    // other to find equal passwords; a text has to go through Verify.
    EXPECT_NE(a, b);
    EXPECT_TRUE(KalPassword::Verify("same", a));
    EXPECT_TRUE(KalPassword::Verify("same", b));
    EXPECT_FALSE(KalPassword::Verify("Same", a));
    // The empty text has the empty string as its record, and that record matches the empty text
    // alone.
    EXPECT_EQ(KalPassword::Hash(""), "");
    EXPECT_TRUE(KalPassword::Verify("", ""));
    EXPECT_FALSE(KalPassword::Verify("x", ""));
    // A plain text is never taken as a record; damaged counts are refused.
    for (const char* bad : {"same", "PBKDF2-SHA256$0$00$00",
                            "PBKDF2-SHA256$99999999999$00000000000000000000000000000000$"
                            "0000000000000000000000000000000000000000000000000000000000000000"})
        EXPECT_FALSE(KalPassword::Verify("same", bad)) << bad;
    // A record keeps its own iteration count.
    KalPassword::SetIterations(1500);
    std::string c = KalPassword::Hash("other");
    // The setting is changed once more before the check, so Verify can succeed only by taking the
    // 1500 rounds from the record. The setting is static and outlives this test, which is another
    // reason not to leave it at 1500.
    KalPassword::SetIterations(1000);
    EXPECT_TRUE(KalPassword::Verify("other", c));
}

TEST_F(KalDatabaseTest, LoginsRightsAndDefaultCalendarsOverFourCalendars)
{
    auto k = Engine();
    int32_t sales = AddCalendar(*k, "Sales"), lab = AddCalendar(*k, "Lab"), boss = AddCalendar(*k, "Boss");
    int32_t anna = AddLogin("anna", "a-pass", {{sales, KalRechtAll}, {lab, KalRechtViewTermin}}, 0, sales);
    int32_t bert = AddLogin("bert", "b-pass", {{lab, KalRechtViewTermin | KalRechtChangeTermin}}, 0, lab);
    AddLogin("carl", "c-pass", {{boss, KalRechtViewEmptyTermin}}, 0, 999999);

    // A second engine does the logins, so it works from the stored calendars and login rows and
    // shares no object with k.
    auto other = Engine();
    ASSERT_EQ(other->Login("anna", "a-pass"), 1);
    EXPECT_EQ(other->GetAktLogin()->GetId(), anna);
    EXPECT_EQ(other->GetAktBenutzer()->GetId(), sales);
    EXPECT_EQ(other->GetKalRecht(sales), KalRechtAll);
    EXPECT_EQ(other->GetKalRecht(lab), KalRechtViewTermin);
    EXPECT_EQ(other->GetKalRecht(boss), 0);
    EXPECT_FALSE(other->IsAdmin());

    // Logging in over an active login replaces it: the current calendar moves from Sales to Lab,
    // bert's default.
    ASSERT_EQ(other->Login("bert", "b-pass"), 1);
    EXPECT_EQ(other->GetAktLogin()->GetId(), bert);
    EXPECT_EQ(other->GetAktBenutzer()->GetId(), lab);
    // A default calendar that does not exist leaves the current calendar as it is.
    ASSERT_EQ(other->Login("carl", "c-pass"), 1);
    EXPECT_EQ(other->GetAktBenutzer()->GetId(), lab);
    // A failed login leaves no login active.
    EXPECT_EQ(other->Login("carl", "b-pass"), 0);
    EXPECT_FALSE(other->IsLoggedIn());
    // carl does have a stored mask for this calendar, but without an active login the engine gives
    // 0.
    EXPECT_EQ(other->GetKalRecht(boss), 0);
    // Names compare byte by byte.
    EXPECT_EQ(other->Login("Anna", "a-pass"), 0);

    // SetAktLogin takes a copy.
    OmbraLogin copy(fs, anna);
    other->SetAktLogin(&copy);
    // The mask is changed after the hand-over. An engine that kept the pointer would now return
    // KalRechtAll for boss.
    copy.SetKalRecht(boss, KalRechtAll);
    EXPECT_EQ(other->GetKalRecht(boss), 0);
    EXPECT_EQ(other->GetKalRecht(sales), KalRechtAll);
    other->SetAktLogin(nullptr);
    EXPECT_FALSE(other->IsLoggedIn());

    // Rights rows are replaced on a save; a rights schema maps calendar 1 to the default one.
    OmbraLogin schema(fs, OmbraKalender::NextId(fs, 1), 1);
    schema.SetName("viewer");
    schema.SetKalRecht(1, KalRechtViewTermin | KalRechtViewAufgabe);
    schema.SetKalRecht(boss, KalRechtViewEmptyTermin);
    ASSERT_EQ(schema.SaveRightSchema(fs), 0) << TakeErrorText();
    OmbraLogin loadedSchema(fs, schema.GetId(), 1);
    OmbraLogin bertLogin(fs, bert);
    // bert starts with view and change rights on Lab, his default calendar. The schema's entry for
    // 1 becomes his mask for Lab, so the change right is gone, and the entry for boss is taken as
    // it is. Id 1 itself is not kept, which leaves exactly two masks after the reload.
    bertLogin.UseRightSchema(loadedSchema);
    ASSERT_EQ(bertLogin.Save(fs), 0);
    OmbraLogin reread(fs, bert);
    EXPECT_EQ(reread.GetKalRecht(lab), KalRechtViewTermin | KalRechtViewAufgabe);
    EXPECT_EQ(reread.GetKalRecht(boss), KalRechtViewEmptyTermin);
    EXPECT_EQ(reread.GetKalRecht(1), 0);
    EXPECT_EQ(reread.GetKalRechte().size(), 2u);
}

TEST_F(KalDatabaseTest, PasswordsChangeThroughTheRecordAndAnUnchangedRecordStays)
{
    int32_t id = AddLogin("dora", "first", {});
    OmbraLogin login(fs, id);
    std::string record = login.GetPasswordRecord();
    // A dialog that writes the shown record back changes nothing.
    ASSERT_EQ(login.SetPassWort(login.GetPassWort().GetS()), 0);
    EXPECT_EQ(login.GetPasswordRecord(), record);
    EXPECT_TRUE(login.CheckPassWort("first"));
    ASSERT_EQ(login.SetPassWort("second"), 0);
    ASSERT_EQ(login.Save(fs), 0);
    auto k = Engine();
    EXPECT_EQ(k->Login("dora", "first"), 0);
    EXPECT_EQ(k->Login("dora", "second"), 1);
    // A login without a row gives no login.
    ASSERT_EQ(OmbraLogin(fs, id).DeleteDB(fs), 0);
    // The same engine accepted this password before the row was deleted, so Login must look at the
    // stored row on each attempt and not at a login it remembers.
    EXPECT_EQ(k->Login("dora", "second"), 0);
}

TEST_F(KalDatabaseTest, SettingsRoundTripAndAnUnsetNameGivesTheEmptyText)
{
    auto k = Engine();
    EXPECT_STREQ(k->GetSetting("Never.Set").GetS(), "");
    ASSERT_EQ(k->SetSetting("Mail.Server", "smtp.example.org"), 0);
    std::string big(5000, 'x');
    ASSERT_EQ(k->SetSetting("Big", big.c_str()), 0);
    EXPECT_STREQ(k->GetSetting("Mail.Server").GetS(), "smtp.example.org");
    // Setting names are case sensitive: a name that differs only in case counts as never set.
    EXPECT_STREQ(k->GetSetting("mail.server").GetS(), "");
    ASSERT_EQ(k->SetSetting("Mail.Server", "other"), 0);
    // The values are read after a restart through a new engine, so neither the overwritten text
    // nor the 5000 characters can come from memory.
    Restart();
    auto again = Engine();
    EXPECT_STREQ(again->GetSetting("Mail.Server").GetS(), "other");
    EXPECT_EQ(std::string(again->GetSetting("Big").GetS()), big);
    // Storing the empty text is allowed and then reads the same as a name that was never set;
    // callers can't tell the two apart.
    ASSERT_EQ(again->SetSetting("Mail.Server", ""), 0);
    EXPECT_STREQ(again->GetSetting("Mail.Server").GetS(), "");
    // Limits: refused with an error, nothing cut.
    std::string longName(121, 'n');
    EXPECT_NE(again->SetSetting(longName.c_str(), "v"), 0);
    EXPECT_NE(again->SetSetting(nullptr, "v"), 0);
    EXPECT_NE(again->SetSetting("Huge", std::string(32768, 'y').c_str()), 0);
    TakeErrorText();
    // Asking for a name that is too long to be stored is no error and gives the empty text.
    EXPECT_STREQ(again->GetSetting(longName.c_str()).GetS(), "");
    // The installation's identity was made at creation and stays.
    String id = again->GetKalUniqueId();
    EXPECT_EQ(id.Length(), 16);
    EXPECT_STREQ(again->GetKalUniqueId().GetS(), id.GetS());
}

TEST_F(KalDatabaseTest, CalendarsKeepTheirRecordAndWorkingTimes)
{
    auto k = Engine();
    OmbraBenutzer cal;
    // The caller gives a new calendar its id before saving, taken from the shared id counter.
    cal.SetId(k->GetNextId(1));
    cal.SetText("Workshop");
    cal.SetFarbe(0x00FF00);
    cal.SetAlarmEMail("shop@example.org");
    cal.SetServerName("remote.example.org");
    ASSERT_EQ(cal.AddEMail("partner@example.org", "Their calendar"), 0);
    // An address with a line break is refused with -1, and the partner added before it stays at
    // index 0.
    EXPECT_EQ(cal.AddEMail("bad\naddress", "x"), -1);
    // Always: Monday to Friday 8-12, 13-17; in the summer of 2026 Fridays 8-12 only.
    for (int d = 0; d < 5; ++d)
        ASSERT_EQ(cal.SetArbeitszeit(XDatum(), XDatum(), d, XTime(8, 0), XTime(12, 0), XTime(13, 0), XTime(17, 0)), 0);
    // Days count from 0 for Monday, so 4 is Friday. A pair of empty dates, as above, means the
    // range that applies always, and a pair of empty times means no second block.
    ASSERT_EQ(cal.SetArbeitszeit(Day(1, 7, 2026), Day(31, 8, 2026), 4, XTime(8, 0), XTime(12, 0), XTime(), XTime()), 0);
    ASSERT_EQ(k->SaveBenutzer(&cal), 0) << TakeErrorText();

    auto other = Engine();
    OmbraBenutzer* c = other->GetBenutzer(cal.GetId());
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->GetText().GetS(), "Workshop");
    EXPECT_EQ(c->GetFarbe(), 0x00FF00);
    EXPECT_STREQ(c->GetAlarmEMail().GetS(), "shop@example.org");
    EXPECT_TRUE(c->IsLinked());
    String mail;
    ASSERT_TRUE(c->GetEMail(0, mail));
    EXPECT_STREQ(mail.GetS(), "partner@example.org");
    EXPECT_STREQ(c->GetEMailKal(0).GetS(), "Their calendar");
    // A calendar of another installation cannot be reached by this engine: it says so.
    EXPECT_NE(other->GetConnectionErrorCode(c), 0);
    EXPECT_NE(other->GetConnectionErrorString(c).Length(), 0);
    EXPECT_EQ(other->GetConnectionErrorCode(other->GetBenutzer(firstKal)), 0);
    EXPECT_EQ(other->GetConnectionErrorString(other->GetBenutzer(firstKal)).Length(), 0);
    OmbraTermin linked;
    EXPECT_EQ(other->ConnectionSaveTermin(nullptr, &linked, 1), 0);
    // For a linked calendar that can't be reached both external names are empty, 0 and "", so a
    // caller must expect them.
    EXPECT_EQ(other->ConnectionGetExternalKalId(c), 0);
    EXPECT_EQ(other->ConnectionGetExternalUniqueId(c).Length(), 0);
    // A calendar of this installation is named by the installation and its own id.
    OmbraBenutzer* own = other->GetBenutzer(firstKal);
    EXPECT_EQ(other->ConnectionGetExternalKalId(own), firstKal);
    EXPECT_STREQ(other->ConnectionGetExternalUniqueId(own).GetS(), other->GetKalUniqueId().GetS());
    EXPECT_EQ(other->ConnectionGetExternalUniqueId(own).Length(), 16);
    EXPECT_EQ(other->ConnectionGetExternalKalId(nullptr), 0);

    // Expected results: has is the return value of GetArbeitszeit, and -1 stands for a time that
    // is not set. A dated range replaces the general one for its whole span, not day by day:
    // Thursday 16 July has no hours although the general range has 8 to 17 for Thursdays.
    struct Case {
        XDatum day;
        int has;
        int b1h, e1h, b2h;
    } cases[] = {
        {Day(15, 6, 2026), 1, 8, 12, 13},    // Monday
        {Day(19, 6, 2026), 1, 8, 12, 13},    // Friday before the summer range
        {Day(17, 7, 2026), 1, 8, 12, -1},    // Friday in it
        {Day(16, 7, 2026), 0, -1, -1, -1},   // Thursday in it: the range has no entry for it
        {Day(20, 6, 2026), 0, -1, -1, -1},   // Saturday
    };
    for (const Case& t : cases) {
        XTime b1, e1, b2, e2;
        EXPECT_EQ(c->GetArbeitszeit(t.day, b1, e1, b2, e2, other.get()), t.has) << t.day.GetValue();
        // A time with value 0 counts as not set and is turned into -1, so a missing block can't
        // pass for one at hour 0.
        EXPECT_EQ(b1.GetValue() ? b1.GetHour() : -1, t.b1h);
        EXPECT_EQ(e1.GetValue() ? e1.GetHour() : -1, t.e1h);
        EXPECT_EQ(b2.GetValue() ? b2.GetHour() : -1, t.b2h);
    }
    // Texts longer than their fields are refused, not cut.
    OmbraBenutzer tooLong;
    tooLong.SetId(k->GetNextId(1));
    tooLong.SetText(std::string(70, 'x').c_str());
    EXPECT_NE(k->SaveBenutzer(&tooLong), 0);
    TakeErrorText();
    // The refused calendar must not show up in the list of the engine that tried to save it
    // either.
    EXPECT_EQ(k->GetBenutzer(tooLong.GetId()), nullptr);
    // The shown flag is the engine object's own and survives a reload of the list.
    c->SetShow(1);
    // After a reload the calendar is looked up again by its id instead of through c, since the
    // list has been loaded anew. A new engine starts with the flag at 0, so it is not part of the
    // stored record.
    ASSERT_EQ(other->LoadBenutzerKal(), 0);
    EXPECT_EQ(other->GetBenutzer(cal.GetId())->GetShow(), 1);
    EXPECT_EQ(Engine()->GetBenutzer(cal.GetId())->GetShow(), 0);
}

TEST(KalCalendarChain, DeleteListDeletesTheWholeChainOfACaller)
{
    // The calendars must come from new, because DeleteList deletes each one in the chain. SetNext
    // also sets the back link of the calendar it is given, which the check on GetPrev relies on. A
    // null list is allowed.
    OmbraBenutzer* first = new OmbraBenutzer;
    first->SetNext(new OmbraBenutzer);
    first->GetNext()->SetNext(new OmbraBenutzer);
    EXPECT_EQ(first->GetNext()->GetNext()->GetPrev(), first->GetNext());
    OmbraBenutzer::DeleteList(first);   // the sanitizer build sees a leak or a double delete
    OmbraBenutzer::DeleteList(nullptr);
}

// The working-time stream keeps its bytes (testdata/calendar/working-times.bin;
// TIDORA_UPDATE_GOLDEN=1 writes it anew after an intended change), and a bad stream is
// refused without a change.
TEST(KalWorkingTimeStream, GoldenBytesAndRefusals)
{
    OmbraBenutzer cal;
    for (int d = 0; d < 5; ++d)
        ASSERT_EQ(cal.SetArbeitszeit(XDatum(), XDatum(), d, XTime(8, 0), XTime(12, 0), XTime(13, 0), XTime(17, 0)), 0);
    ASSERT_EQ(cal.SetArbeitszeit(Day(1, 7, 2026), Day(31, 8, 2026), 4, XTime(8, 0), XTime(12, 30), XTime(), XTime()),
              0);
    std::vector<unsigned char> bytes(size_t(cal.GetArbeitszeitStreamSize()));
    // The caller provides a buffer of GetArbeitszeitStreamSize bytes, and the return value points
    // just past the last byte written.
    ASSERT_EQ(cal.FillArbeitszeitStream(bytes.data()), bytes.data() + bytes.size());
    // A count of 4 bytes is followed by 120 bytes per range: two dates of 4 bytes, then 7 days
    // with 4 times of 4 bytes each, so 8 + 112. Two ranges give 244 bytes.
    ASSERT_EQ(bytes.size(), 4u + 2 * 120);
    // Puts the value together byte by byte, lowest first, so the check doesn't depend on the byte
    // order of the machine.
    auto le = [&](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(le(0), 2u);
    EXPECT_EQ(le(4), 0u);                                                         // "Always": no from
    EXPECT_EQ(le(12), uint32_t(XTime(8, 0).GetValue()));                          // Monday, begin 1
    EXPECT_EQ(le(124), Day(1, 7, 2026).GetValue());                               // the summer range
    // The second range starts at 4 + 120 = 124. Its dates take 8 bytes, the four days before
    // Friday 4 * 16 = 64, and begin 1 another 4, so Friday's end 1 is at 200.
    EXPECT_EQ(le(124 + 8 + 4 * 4 * 4 + 4), uint32_t(XTime(12, 30).GetValue()));   // Friday, end 1
    const std::string golden = "calendar/working-times.bin";
    // In an update run the file is written first and then compared with the same bytes, so such a
    // run proves nothing about the format; the changed file has to be looked at.
    if (EnvOr("TIDORA_UPDATE_GOLDEN") == "1") {
        FILE* f = std::fopen(TestDataFile(golden).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string stored;
    ASSERT_TRUE(ReadTestDataFile(golden, stored));
    EXPECT_EQ(stored, std::string(bytes.begin(), bytes.end()));

    OmbraBenutzer read;
    ASSERT_EQ(read.ReadArbeitszeitStream(bytes.data(), int32_t(bytes.size())), 0);
    XTime b1, e1, b2, e2;
    // 12:30 is found only in the dated range, as the general one ends the block at 12:00, so this
    // shows that both ranges were read and the right one chosen. The engine argument may be null.
    EXPECT_EQ(read.GetArbeitszeit(Day(17, 7, 2026), b1, e1, b2, e2, nullptr), 1);
    EXPECT_EQ(e1.GetValue(), XTime(12, 30).GetValue());

    // Each case overwrites the 4 bytes at offset at with value and passes a length shorter by cut.
    // A count of 3 would need 364 bytes and a count of 1 only 124, so both disagree with the 244
    // given; "short" keeps the right count but withholds the last byte.
    struct Bad {
        const char* what;
        size_t at;
        uint32_t value;
        int cut;
    } bad[] = {
        {"count too high", 0, 3, 0}, {"count too low", 0, 1, 0},
        {"short", 0, 2, 1},          {"end before start", 124 + 4, Day(1, 6, 2026).GetValue(), 0},
        {"range twice", 124, 0, 0},  {"time past midnight", 12, 86400001, 0},
    };
    for (const Bad& b : bad) {
        std::vector<unsigned char> damaged = bytes;
        for (int i = 0; i < 4; ++i)
            damaged[b.at + size_t(i)] = (unsigned char)(b.value >> (8 * i));
        // The loop above cleared only the start date. Clearing the end date too turns the summer
        // range into a second "always" range, which is the duplicate to be refused.
        if (b.what == std::string("range twice"))
            for (int i = 0; i < 4; ++i)
                damaged[124 + 4 + size_t(i)] = 0;
        OmbraBenutzer target;
        // The target gets hours for Sunday, a day the stream has none for. 21 June 2026 is a
        // Sunday, so finding hours there afterwards shows that the refused stream changed nothing.
        ASSERT_EQ(target.SetArbeitszeit(XDatum(), XDatum(), 6, XTime(10, 0), XTime(11, 0), XTime(), XTime()), 0);
        EXPECT_EQ(target.ReadArbeitszeitStream(damaged.data(), int32_t(damaged.size()) - b.cut), -1) << b.what;
        EXPECT_EQ(target.GetArbeitszeit(Day(21, 6, 2026), b1, e1, b2, e2, nullptr), 1) << b.what;   // unchanged
    }
}

TEST_F(KalDatabaseTest, SortOrderAndCurrentCalendar)
{
    auto k = Engine();
    int32_t a = AddCalendar(*k, "A"), b = AddCalendar(*k, "B");
    OmbraBenIdList order;
    order.AddId(b);
    order.AddId(firstKal);
    // Calendars named in the order come first, in that order, and those not named follow: B and
    // the first calendar are listed, so A ends up last. The end of the list has to move along with
    // it.
    k->SetSortKals(order);
    std::vector<int32_t> seen;
    for (OmbraBenutzer* c = k->GetBenutzer(); c; c = c->GetNext())
        seen.push_back(c->GetId());
    EXPECT_EQ(seen, (std::vector<int32_t>{b, firstKal, a}));
    EXPECT_EQ(k->GetLastBenutzer()->GetId(), a);
    EXPECT_EQ(k->SetAktBenutzer(a), 0);
    // An unknown id is refused with -1 and the current calendar stays.
    EXPECT_EQ(k->SetAktBenutzer(123456), -1);
    EXPECT_EQ(k->GetAktBenutzer()->GetId(), a);
}

TEST_F(KalDatabaseTest, DeleteBenutzerTakesTheCalendarOutOfObjectsRightsAndDefaults)
{
    auto k = Engine();
    ASSERT_EQ(k->Login("admin", AdminPassword), 1);
    int32_t gone = AddCalendar(*k, "Gone");
    int32_t user = AddLogin("erik", "e", {{gone, KalRechtAll}}, 0, gone);
    // A new appointment already carries the current calendar's id. The list is cleared here so
    // that this one belongs to the calendar to be deleted alone, while the other belongs to both.
    auto only = k->CreateTermin();
    only->GetIdList().ClearList();
    only->GetIdList().AddId(gone);
    auto both = k->CreateTermin();
    both->GetIdList().AddId(gone);
    ASSERT_EQ(k->SaveObject(only.get()), 0);
    ASSERT_EQ(k->SaveObject(both.get()), 0);

    // Deleting a calendar deletes the objects that belong to no other calendar and takes its id
    // out of the rest. It also resets the default calendar of logins to 0 and removes their masks
    // for it.
    ASSERT_EQ(k->DeleteBenutzer(gone), 0) << TakeErrorText();
    EXPECT_EQ(k->GetBenutzer(gone), nullptr);
    EXPECT_EQ(k->GetObjectById(only->GetId()), nullptr);
    auto kept = k->GetObjectById(both->GetId());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetIdList().GetCount(), 1);
    EXPECT_EQ(kept->GetIdList()[0], firstKal);
    OmbraLogin erik(fs, user);
    EXPECT_EQ(erik.GetDefaultKal(), 0);
    EXPECT_EQ(erik.GetKalRecht(gone), 0);
}

TEST_F(KalDatabaseTest, HolidaysByCountryAndStateWithOwnOverrides)
{
    namespace H = KalHolidayDateField;
    // Stores one holiday rule, keyed by country, full date and a sequence number. The states
    // decide where it applies: Epiphany with 2 and 3 is found for state 2 but not for 1, while New
    // Year with 99 is found for both.
    auto addRule = [&](int country, int year, int month, int day, int seq, const char* name, int s1, int s2, int s3,
                       int x1) {
        KalKey key;
        key.Int(int16_t(country)).Int(int16_t(year)).Int(int16_t(month)).Int(int16_t(day)).Int(int16_t(seq));
        KalRow r = KalRow::ByKey(fs, KalTable::HolidayDate, key.Data());
        r.SetText(H::Name, name);
        r.Set(H::State1, s1);
        r.Set(H::State2, s2);
        r.Set(H::State3, s3);
        r.Set(H::Except1, x1);
        r.Set(H::Except2, 50);
        r.Set(H::Except3, 50);
        ASSERT_EQ(r.Save(), 0) << TakeErrorText();
    };
    addRule(49, 2026, 1, 1, 0, "New Year", 99, 50, 50, 50);
    addRule(49, 2026, 1, 6, 0, "Epiphany", 2, 3, 50, 50);
    addRule(49, 2026, 10, 31, 0, "Reformation Day", 99, 50, 50, 2);
    // Stores an own entry, keyed by the date alone, so there is one for a day. Christmas Eve is
    // stored with state 1 and still found for state 7.
    auto own = [&](XDatum d, const char* name, int state) {
        KalKey key;
        key.Date(d.GetValue());
        KalRow r = KalRow::ByKey(fs, KalTable::Holiday, key.Data());
        r.SetText(KalHolidayField::Name, name);
        r.Set(KalHolidayField::State, state);
        ASSERT_EQ(r.Save(), 0);
    };
    own(Day(24, 12, 2026), "Christmas Eve", 1);
    // An own entry with an empty name hides the rule of that day: Reformation Day would otherwise
    // be found for state 1, as only state 2 is excepted.
    own(Day(31, 10, 2026), "", 0);

    auto k = Engine();
    struct Case {
        XDatum day;
        int state;
        const char* name;
    } cases[] = {
        {Day(1, 1, 2026), 1, "New Year"}, {Day(1, 1, 2026), 2, "New Year"}, {Day(6, 1, 2026), 2, "Epiphany"},
        {Day(6, 1, 2026), 1, ""},         {Day(2, 1, 2026), 1, ""},         {Day(24, 12, 2026), 7, "Christmas Eve"},
        {Day(31, 10, 2026), 1, ""},       {Day(1, 1, 2027), 1, ""},
    };
    // Rules hold for the year in their key, so New Year 2026 gives nothing on 1 January 2027.
    for (const Case& c : cases)
        EXPECT_STREQ(k->GetFeierTagName(c.day, 49, c.state).GetS(), c.name) << c.day.GetValue() << " " << c.state;
    EXPECT_STREQ(k->GetFeierTagName(Day(1, 1, 2026), 33, 1).GetS(), "");
    EXPECT_STREQ(k->GetFeierTagName(XDatum(), 49, 1).GetS(), "");
}

// The workstation counter and the id counter, taken by child processes at the same time.
void TakeNumbers(const std::string& out, int n)
{
    // The lines are collected in memory and written after the last number is taken, so that file
    // access doesn't spread out the calls that are meant to collide.
    std::string text;
    for (int i = 0; i < n; ++i) {
        long platz = OmbraKalender::TakeNextPlatz(DataBase::GetFileset(30));
        int32_t id = OmbraKalender::NextId(DataBase::GetFileset(30), 1);
        text += std::to_string(platz) + " " + std::to_string(id) + "\n";
    }
    FILE* f = std::fopen(out.c_str(), "w");
    // The parent sees a failure here only through the exit code, which it requires to be 0.
    if (!f)
        std::_Exit(3);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

TEST(KalCounterChild, Main)
{
    // In a normal run of all tests this one is skipped; it does its work only when the parent has
    // set the variable.
    if (EnvOr("TIDORA_KAL_CHILD") != "counter")
        GTEST_SKIP() << "runs only as a child of the counter test";
    std::string dir = EnvOr("TIDORA_KAL_DIR");
    FileManager fm;
    // The paths all name the parent's folder, so parent and children count on the same stored
    // counters.
    FileManager::enterpfad(0, dir.c_str());
    FileManager::enterpfad(1, dir.c_str());
    FileManager::enterpfad(2, dir.c_str());
    MemVerwalt mv(2000000, 4000000, 8000000);
    DataBase db;
    if (DataBase::InitTM(1, 1) != 0)
        std::_Exit(2);
    TakeNumbers(EnvOr("TIDORA_KAL_OUT"), std::atoi(EnvOr("TIDORA_KAL_N", "20").c_str()));
    // Ends the child at once, without running destructors or the rest of the test program.
    std::_Exit(0);
}

TEST_F(KalDatabaseTest, TwoProgramsStartingAtOnceNeverGetTheSameNumber)
{
    // These two calls use up 0 and 1, so the numbers shared out below start at 2.
    EXPECT_EQ(OmbraKalender::TakeNextPlatz(fs), 0);
    EXPECT_EQ(OmbraKalender::TakeNextPlatz(fs), 1);
#ifdef _WIN32
    const int n = 10;
#else
    const int n = 25;
#endif
    std::vector<TestProcess> children;
    std::vector<std::string> outs;
    for (int p = 0; p < 2; ++p) {
        outs.push_back(dir + "/numbers" + std::to_string(p) + ".txt");
        children.push_back(TestProcess::Start("KalCounterChild.Main", {{"TIDORA_KAL_CHILD", "counter"},
                                                                       {"TIDORA_KAL_DIR", dir},
                                                                       {"TIDORA_KAL_OUT", outs.back()},
                                                                       {"TIDORA_KAL_N", std::to_string(n)}}));
    }
    std::vector<long> mine;
    // The parent takes workstation numbers while the children run, which makes three processes
    // compete. It takes no ids, so those are compared between the two children only.
    for (int i = 0; i < n; ++i)
        mine.push_back(OmbraKalender::TakeNextPlatz(fs));
    // The files may be read only after both children have ended, because each writes its file as
    // its last step.
    for (auto& c : children)
        ASSERT_EQ(c.Wait(), 0);
    std::set<long> platz(mine.begin(), mine.end());
    std::set<long> ids;
    for (const std::string& o : outs) {
        FILE* f = std::fopen(o.c_str(), "r");
        ASSERT_NE(f, nullptr);
        long p = 0, id = 0;
        int lines = 0;
        while (std::fscanf(f, "%ld %ld", &p, &id) == 2) {
            // insert reports false when the number is already in the set, whether it came from the
            // parent or the other child.
            EXPECT_TRUE(platz.insert(p).second) << "workstation number " << p << " given twice";
            EXPECT_TRUE(ids.insert(id).second) << "id " << id << " given twice";
            ++lines;
        }
        std::fclose(f);
        // A file that is short or can't be parsed ends the loop early, and without this check that
        // would pass as having no duplicates.
        EXPECT_EQ(lines, n);
    }
    EXPECT_EQ(platz.size(), size_t(3 * n));
    EXPECT_EQ(*platz.begin(), 2);
    // With n = 25 there are 75 different numbers from 2 to 76. That count between those ends
    // leaves no room for a gap, so no number was skipped either.
    EXPECT_EQ(*platz.rbegin(), 3 * n + 1);
}

}   // namespace
