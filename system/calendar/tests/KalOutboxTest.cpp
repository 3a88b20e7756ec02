// The mail distribution of saves: the outbox rows as the worker's send run reads them (its own
// selections over tables 21 to 23, byte for byte against testdata/calendar/outbox-*.txt;
// TIDORA_UPDATE_GOLDEN=1 writes them anew after an intended change), deletion mails, the
// sender rule, failures, and the pieces of long texts.
#include "KalExportVCalFixtures.h"
#include "KalOutbox.h"
#include "KalSchema.h"
#include "KalTestSupport.h"
#include "TestData.h"
#include "TestProcess.h"
#include "XDateTime.h"

#include "FileSet.h"
#include "Select.h"
#include "TBed.h"
#include "Table.h"
#include "TableZugriff.h"
#include "TransManager.h"

#include <cstdio>
#include <memory>

namespace {

// The engine with a fixed DTSTAMP, so that the attachments are reproducible.
class StampedKalender : public OmbraKalender {
public:
    using OmbraKalender::OmbraKalender;

protected:
    int GetDistStamp(XDateTime& utc) const override
    {
        utc = XDateTime(1, 6, 2026, 8, 30, 0);
        return 1;
    }
};

// One mail put together from three tables: the head row of table 21 and the joined pieces of its
// body and attachment. The row counts are kept beside the texts because joining hides where the
// pieces were cut.
struct SentMail {
    int32_t id = 0;
    std::string subject, recipient, attachmentName, body, attachment;
    // Starts at -1, which the selection on state 0 cannot deliver, so a state that was not read
    // shows up in the dump.
    int32_t state = -1;
    size_t bodyRows = 0, attachmentRows = 0;
};

// Reads the outbox as the send run does: the rows of table 21 in state 0, and for each the
// rows of tables 22 and 23 selected by mail id, their field 3 joined in selection order.
std::vector<SentMail> ReadAsSendRun(FileSet* fs)
{
    std::vector<SentMail> out;
    EXPECT_EQ(DataBase::beginsubtransaction(1), 0);
    // Appends field 3 of each row with this mail id, without a separator, so a missing or swapped
    // piece changes the joined text. An id without rows leaves the text empty and the count at 0.
    auto pieces = [&](long table, int32_t id, std::string& text, size_t& rows) {
        TBed cond(1, TBed::Equal, long(id));
        std::unique_ptr<Select> sel(fs->SelectTables(table, &cond));
        EXPECT_TRUE(sel);
        for (long i = 0; sel && i < sel->GetCount(); ++i) {
            Table* row = sel->GetTable(i);
            std::string piece;
            (*row)(3) >> piece;
            EXPECT_LE(piece.size(), KalOutbox::PieceLength);
            text += piece;
            ++rows;
            fs->FreeTable(row);
        }
    };
    // Field 4 is the state and 0 means waiting, so mails already taken or given up do not appear
    // in the result.
    TBed waiting(4, TBed::Equal, long(0));
    std::unique_ptr<Select> sel(fs->SelectTables(KalTable::OutboxMail, &waiting));
    EXPECT_TRUE(sel);
    for (long i = 0; sel && i < sel->GetCount(); ++i) {
        Table* row = sel->GetTable(i);
        SentMail m;
        int v = 0;
        (*row)(1) >> v;
        m.id = v;
        (*row)(2) >> m.subject;
        (*row)(3) >> m.recipient;
        (*row)(4) >> v;
        m.state = v;
        (*row)(5) >> m.attachmentName;
        // The fields are copied into m by now, so the row can be handed back before the pieces are
        // selected by m.id.
        fs->FreeTable(row);
        pieces(KalTable::OutboxBody, m.id, m.body, m.bodyRows);
        pieces(KalTable::OutboxAttachment, m.id, m.attachment, m.attachmentRows);
        out.push_back(m);
    }
    // Released by hand because the end of the function would destroy the Select only after the
    // subtransaction has ended.
    sel.reset();
    EXPECT_EQ(DataBase::endsubtransaction(), 0);
    return out;
}

// The text compared with the golden file. It includes the row counts, so a change in how texts are
// cut is noticed even if the joined text stays the same. No line break is added after the
// attachment, so one that does not end its last line runs into the end mark.
std::string Dump(const std::vector<SentMail>& mails)
{
    std::string s;
    for (const SentMail& m : mails) {
        s += "subject: " + m.subject + "\nrecipient: " + m.recipient + "\nstate: " + std::to_string(m.state) +
             "\nattachment name: " + m.attachmentName + "\nbody rows: " + std::to_string(m.bodyRows) +
             "\nattachment rows: " + std::to_string(m.attachmentRows) + "\n--- body\n" + m.body + "\n--- attachment\n" +
             m.attachment + "--- end\n";
    }
    return s;
}

// Compares with the stored file, or with the update variable set to 1 writes that file and returns
// without comparing, so such a run says nothing about the content. A failed ASSERT here leaves
// only this helper; the calling test goes on.
void ExpectGolden(const std::string& name, const std::string& actual)
{
    const std::string rel = "calendar/" + name;
    if (EnvOr("TIDORA_UPDATE_GOLDEN") == "1") {
        // Binary mode keeps the line ends of the attachments as they are on every platform.
        FILE* f = std::fopen(TestDataFile(rel).c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(actual.data(), 1, actual.size(), f);
        std::fclose(f);
        return;
    }
    std::string expected;
    ASSERT_TRUE(ReadTestDataFile(rel, expected)) << TestDataFile(rel);
    EXPECT_EQ(expected, actual);
}

// Tells a deletion mail from an update by the marker line in the body. The line breaks on both
// sides belong to the search, so the same words inside a longer line do not count.
std::string Delete(const SentMail& m)
{
    return m.body.find("\n--Delete\n") != std::string::npos ? "delete" : "update";
}

// Sets up three calendars with two, one and no mail partners: the first one has anna and bert,
// Board has carl, Quiet has nobody. The mail counts in the tests follow from this, for example 2 +
// 1 + 0 = 3 for an object in all three.
class KalOutboxTest : public KalFixture {
protected:
    void SetUp() override
    {
        KalFixture::SetUp();
        k = std::make_unique<StampedKalender>(fs);
        ASSERT_TRUE(k->IsReady());
        // The id appears in the "--From:" line of the bodies, so it needs a set value for the
        // texts to be repeatable.
        ASSERT_EQ(k->SetSetting("KalUniqueId", "00C0FFEE12345678"), 0);
        board = AddCalendar(*k, "Board");
        quiet = AddCalendar(*k, "Quiet");
        OmbraBenutzer* office = k->GetBenutzer(firstKal);
        ASSERT_TRUE(office);
        ASSERT_EQ(office->AddEMail("anna@example.org", "Anna's office"), 0);
        ASSERT_EQ(office->AddEMail("bert@example.org", ""), 0);
        ASSERT_EQ(k->SaveBenutzer(office), 0) << TakeErrorText();
        OmbraBenutzer* b = k->GetBenutzer(board);
        ASSERT_EQ(b->AddEMail("carl@example.net", "Board"), 0);
        ASSERT_EQ(k->SaveBenutzer(b), 0) << TakeErrorText();
        ASSERT_EQ(k->Login("admin", AdminPassword), 1);
    }
    // Builds an appointment without saving it. Only Board and Quiet are added here; the tests also
    // expect mails for the first calendar, so they rely on CreateTermin having entered that one
    // already.
    std::unique_ptr<OmbraTermin> Meeting()
    {
        auto t = k->CreateTermin();
        t->SetDatum(Day(3, 6, 2026));
        t->SetVon(XTime(10, 0));
        t->SetBis(XTime(11, 30));
        // Comma and semicolon are separators in iCalendar and have to be escaped in a text, so the
        // golden file covers that too.
        t->SetText("Budget, \"final\"; room 4");
        // Contains a line break, and its second line exceeds the 75 octets at which iCalendar
        // folds lines.
        t->SetNotiz("Bring the figures.\nAnd the long list of every cost centre of the year that the board asked "
                    "for at the last meeting, sorted by department.");
        t->GetIdList().AddId(board);
        t->GetIdList().AddId(quiet);
        t->SetLastModified(Day(2, 6, 2026), XTime(7, 15, 0));
        return t;
    }

    std::unique_ptr<OmbraKalender> k;
    int32_t board = 0, quiet = 0;
};

TEST_F(KalOutboxTest, SaveQueuesOneMailPerPartnerAsTheSendRunReadsIt)
{
    // The last change (local time) is written in UTC: a fixed zone keeps the bytes.
    kalexport_test::ZoneScope zone("UTC0");
    auto t = Meeting();
    std::vector<KalSaveProblem> problems;
    ASSERT_EQ(k->SaveObjectWithAll(KalObjectTermin, nullptr, t.get(), 0, 1, 1, 1, problems), 1) << TakeErrorText();
    EXPECT_TRUE(problems.empty());
    std::vector<SentMail> mails = ReadAsSendRun(fs);
    ASSERT_EQ(mails.size(), 3u);   // Office: anna and bert; Board: carl; Quiet has no partner
    for (const SentMail& m : mails) {
        KalOutboxMail stored;
        // Reading through KalOutbox must give the same texts as joining the raw rows, so both ways
        // agree on the order of the pieces.
        ASSERT_EQ(KalOutbox::Read(fs, m.id, stored), 0);
        EXPECT_EQ(stored.body, m.body);
        EXPECT_EQ(stored.attachment, m.attachment);
        EXPECT_GT(m.attachmentRows, 1u);   // the attachment spans several pieces
    }
    ExpectGolden("outbox-save.txt", Dump(mails));
}

TEST_F(KalOutboxTest, CalendarsLeftAndDeletedObjectsGetDeletionMails)
{
    auto t = Meeting();
    std::vector<KalSaveProblem> problems;
    ASSERT_EQ(k->SaveObjectWithAll(KalObjectTermin, nullptr, t.get(), 0, 1, 1, 0, problems), 1);
    EXPECT_TRUE(ReadAsSendRun(fs).empty());   // distribute 0 queues nothing

    // The change is made on a copy so that t still lists Board. The save compares the old object
    // with the new one: Office stays and gets updates, Board is only in the old list and its
    // partner gets a deletion.
    auto moved = t->GetCopy();
    moved->GetIdList().RemoveId(board);
    ASSERT_EQ(k->SaveObjectWithAll(KalObjectTermin, t.get(), moved.get(), 1, 1, 1, 1, problems), 1);
    std::vector<SentMail> mails = ReadAsSendRun(fs);
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(mails[0].recipient + " " + Delete(mails[0]), "anna@example.org update");
    EXPECT_EQ(mails[1].recipient + " " + Delete(mails[1]), "bert@example.org update");
    EXPECT_EQ(mails[2].recipient + " " + Delete(mails[2]), "carl@example.net delete");
    EXPECT_NE(mails[1].body.find("--For Kal: Office\n--From: 00C0FFEE12345678\n"), std::string::npos);

    // Without a new object the save is a deletion. The old one is in Office and Quiet by now, so
    // two mails for anna and bert join the three still waiting, at indexes 3 and 4.
    ASSERT_EQ(k->SaveObjectWithAll(KalObjectTermin, moved.get(), nullptr, 1, 1, 1, 1, problems), 1);
    mails = ReadAsSendRun(fs);
    ASSERT_EQ(mails.size(), 5u);
    EXPECT_EQ(Delete(mails[3]) + " " + Delete(mails[4]), "delete delete");
    EXPECT_EQ(mails[3].attachmentName, "Appointment.ics");
    EXPECT_TRUE(problems.empty());
}

TEST_F(KalOutboxTest, DistObjectSkipsTheSenderAndReportsMailsThatCannotBeQueued)
{
    // SaveAufgabe gives the task its stored form but queues no mail itself; the count of two below
    // comes from DistObject alone.
    auto task = k->CreateAufgabe();
    task->SetText("Check");
    task->SetVon(Day(1, 6, 2026));
    task->GetIdList().AddId(board);
    ASSERT_EQ(k->SaveAufgabe(task.get()), 0);

    std::vector<KalSaveProblem> failures;
    // The sender is given in other letter case than the stored address and is still skipped, so
    // the comparison must ignore case.
    EXPECT_EQ(k->DistObject(KalObjectAufgabe, nullptr, task.get(), 0, "ANNA@example.org", failures), 0);
    std::vector<SentMail> mails = ReadAsSendRun(fs);
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].recipient, "bert@example.org");
    EXPECT_EQ(mails[1].recipient, "carl@example.net");
    EXPECT_EQ(mails[1].attachmentName, "Task.ics");
    EXPECT_NE(mails[1].body.find("--For Kal: Board\n"), std::string::npos);

    // An address too long for the outbox: that mail fails, the others are queued.
    OmbraBenutzer* office = k->GetBenutzer(firstKal);
    // The address is added to the loaded calendar without saving it. DistObject sees it all the
    // same, because GetBenutzer hands out the object the engine works with.
    ASSERT_EQ(office->AddEMail(std::string(250, 'x').c_str(), ""), 0);
    failures.clear();
    EXPECT_EQ(k->DistObject(KalObjectAufgabe, task.get(), nullptr, 0, nullptr, failures), 1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, KalSaveProblem::MailFailed);
    EXPECT_EQ(failures[0].kalId, firstKal);
    // The position of the failed partner counted from 0: anna is 0, bert is 1, the long address is
    // 2. With no sender to skip, anna, bert and carl are queued on top of the two earlier mails.
    EXPECT_EQ(failures[0].extra, 2);
    EXPECT_EQ(ReadAsSendRun(fs).size(), 2u + 3u);
}

TEST_F(KalOutboxTest, PiecesKeepEveryByteAtTheirBorders)
{
    // The lengths lie on and next to multiples of 200, and the body has blanks at indexes 199 and
    // 200. Storage that trims blanks at the end or start of a piece would lose them.
    for (size_t n : {size_t(0), size_t(1), size_t(199), size_t(200), size_t(201), size_t(400), size_t(401)}) {
        KalOutboxMail m;
        m.subject = "s";
        m.recipient = "r@example.org";
        m.attachmentName = "Event.ics";
        for (size_t i = 0; i < n; ++i)
            m.body += (i % 200 == 199 || i % 200 == 0) ? ' ' : char('a' + i % 26);
        // The two extra bytes shift the end: with n = 199 the CR is at index 199 and the LF at
        // 200, one on each side of the border.
        m.attachment = m.body + "\r\n";
        int32_t id = 0;
        ASSERT_EQ(KalOutbox::Queue(fs, m, &id), 0) << n << TakeErrorText();
        KalOutboxMail back;
        ASSERT_EQ(KalOutbox::Read(fs, id, back), 0);
        EXPECT_EQ(back.body, m.body) << n;
        EXPECT_EQ(back.attachment, m.attachment) << n;
        EXPECT_EQ(back.state, 0);
    }
    KalOutboxMail bad;
    bad.recipient = "r@example.org";
    // The length is given so that the zero byte and the b after it get into the string; from the
    // plain literal it would end after the a.
    bad.body = std::string("a\0b", 3);
    EXPECT_NE(KalOutbox::Queue(fs, bad, nullptr), 0);
    // A valid body again, so that the refusals below can only come from the recipient.
    bad.body = "ok";
    // A line break in the recipient could start a further mail header line, so Queue refuses it,
    // even at the very end.
    for (const char* recipient : {"", "r@example.org\r\nBcc: all@example.org", "r@example.org\n"}) {
        bad.recipient = recipient;
        EXPECT_NE(KalOutbox::Queue(fs, bad, nullptr), 0) << recipient;
    }
    std::vector<int32_t> ids;
    ASSERT_EQ(KalOutbox::List(fs, ids), 0);
    EXPECT_EQ(ids.size(), 7u);   // the refused mails left no row
    TakeErrorText();
}

TEST_F(KalOutboxTest, SendRunStepsTakeSetReturnAndRemove)
{
    std::vector<int32_t> queued;
    for (int i = 0; i < 3; ++i) {
        KalOutboxMail m;
        m.subject = "s";
        m.recipient = "r@example.org";
        // 450 characters need several pieces, and each mail has its own letter, so pieces mixed up
        // between mails would be seen.
        m.body = std::string(450, char('a' + i));
        m.attachment = "BEGIN:VCALENDAR";
        int32_t id = 0;
        ASSERT_EQ(KalOutbox::Queue(fs, m, &id), 0) << TakeErrorText();
        queued.push_back(id);
    }
    std::vector<int32_t> taken;
    ASSERT_EQ(KalOutbox::Take(fs, taken), 0);
    EXPECT_EQ(taken, queued);
    // The vector still holds the three ids from the first call; it comes back empty, so Take
    // replaces the content and does not append.
    ASSERT_EQ(KalOutbox::Take(fs, taken), 0);
    EXPECT_TRUE(taken.empty());   // nothing left in state 0
    ASSERT_EQ(KalOutbox::SetState(fs, queued[1], KalOutbox::StateGivenUp), 0);
    ASSERT_EQ(KalOutbox::Remove(fs, queued[0]), 0);
    ASSERT_EQ(KalOutbox::Remove(fs, queued[0]), 0);   // gone already: nothing to do
    int returned = 0;
    // Of the three taken mails one was given up and one removed, so only the third goes back to
    // waiting. A mail given up must not be sent again by this step.
    ASSERT_EQ(KalOutbox::ReturnTaken(fs, &returned), 0);
    EXPECT_EQ(returned, 1);
    KalOutboxMail m;
    EXPECT_EQ(KalOutbox::Read(fs, queued[0], m), -1);
    ASSERT_EQ(KalOutbox::Read(fs, queued[1], m), 0);
    EXPECT_EQ(m.state, KalOutbox::StateGivenUp);
    ASSERT_EQ(KalOutbox::Read(fs, queued[2], m), 0);
    EXPECT_EQ(m.state, KalOutbox::StateWaiting);
    EXPECT_EQ(m.body, std::string(450, 'c'));
    // The removed mail left no piece behind.
    EXPECT_EQ(DataBase::beginsubtransaction(1), 0);
    for (long table : {long(KalTable::OutboxBody), long(KalTable::OutboxAttachment)}) {
        TBed cond(1, TBed::Equal, long(queued[0]));
        std::unique_ptr<Select> sel(fs->SelectTables(table, &cond));
        ASSERT_TRUE(sel);
        long live = 0;
        for (long i = 0; i < sel->GetCount(); ++i) {
            Table* row = sel->GetTable(i);
            // Only rows that are not new count as stored pieces.
            if (!row->isnew())
                ++live;
            fs->FreeTable(row);
        }
        EXPECT_EQ(live, 0);
    }
    EXPECT_EQ(DataBase::endsubtransaction(), 0);
    // A missing mail is an error for SetState and Read, while Remove accepts it.
    EXPECT_EQ(KalOutbox::SetState(fs, queued[0], 0), -1);
}

}   // namespace
