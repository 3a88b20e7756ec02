// The mail exchanger end to end against real servers: installation A (file set 30) queues
// object mails through its engine's distribution, ExportSmtp sends them to the SMTP server,
// which delivers them into a POP3 mailbox, and ImportPop3 of installation B (file set 31)
// takes them into its calendar. Refusals with their replies, mails that stay, IP-address
// mails, and the faults that must lose and duplicate nothing.
#include "KalOutbox.h"
#include "KalTestSupport.h"
#include "MailClientTestSupport.h"
#include "MailExchange.h"
#include "MailServers.h"
#include "MimeParser.h"
#include "ObjectMail.h"
#include "PlatformFile.h"
#include "TestProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace {

// Runs the mail exchanger of two installations against live SMTP and POP3 test servers.
// Appointments saved and distributed in A land in its outbox, ExportA hands the outbox to the SMTP
// server, the server files the mails in user1's mailbox, and ImportB reads that mailbox into B's
// calendar. The tests judge each run by the outbox rows, the server's received mails, the mailbox
// count and the two logs. Several switch on a server or disk fault, or kill a sending process, and
// then run again to check that each appointment arrives exactly once.
class MailExchangeTest : public KalFixture {
protected:
    void SetUp() override
    {
        // The servers come up before anything else here because MakeExchange copies their ports
        // into the exchangers at the end of this method.
        START_MAIL_SERVERS_OR_SKIP(servers);
        KalFixture::SetUp();
        a = Engine();
        // A's calendar "Office" mails its objects to the partner user1@example.org, whose
        // calendar there is "Team".
        OmbraBenutzer* office = a->GetBenutzer(firstKal);
        ASSERT_EQ(office->AddEMail("user1@example.org", "Team"), 0);
        ASSERT_EQ(a->SaveBenutzer(office), 0) << TakeErrorText();
        fsB = DataBase::GetFileset(31);
        ASSERT_TRUE(fsB);
        // The database has to exist before an engine is opened on the file set. teamB receives the
        // id of the calendar "Team", which the refusal test later uses as the only calendar open
        // for import.
        ASSERT_EQ(OmbraKalender::CreateDatabase(fsB, "admin", AdminPassword, "Team", nullptr, &teamB), 0)
            << TakeErrorText();
        b = std::make_unique<OmbraKalender>(fsB);
        ASSERT_TRUE(b->IsReady());
        exA = MakeExchange(*a, logA);
        exB = MakeExchange(*b, logB);
    }

    // The exchanger is given the address of the engine, so whenever a test replaces a or b it has
    // to make a new exchanger before using it again. The ports are set afterwards because the
    // constructor doesn't take them.
    std::unique_ptr<MailExchange> MakeExchange(OmbraKalender& k, LogLines& log)
    {
        auto ex = std::make_unique<MailExchange>(0, log.Sink(), 0, &k, 0, "", "", "");
        ex->pop3Port = servers.pop3;
        ex->smtpPort = servers.smtp;
        return ex;
    }

    // An appointment of A's calendar "Office", stored and distributed (queued in the outbox).
    int32_t QueueAppointment(const char* text, int day)
    {
        auto t = a->CreateTermin();
        t->SetDatum(Day(day, 6, 2026));
        t->SetVon(XTime(10, 0));
        t->SetBis(XTime(11, 0));
        t->SetText(text);
        // EXPECT is used in this helper because the ASSERT macros return without a value and so
        // don't compile in a function that returns one. The appointment is saved before it is
        // distributed.
        EXPECT_EQ(a->SaveTermin(t.get()), 0) << TakeErrorText();
        std::vector<KalSaveProblem> failures;
        EXPECT_EQ(a->DistObject(KalObjectTermin, nullptr, t.get(), 0, nullptr, failures), 0);
        return t->GetId();
    }

    // A result of 1 means that the run was carried through, not that every mail went out: refused
    // recipients and a connection dropped in DATA still give 1, while a server that can't be
    // reached gives 0. Tests therefore look at Outbox() and the received mails as well.
    int ExportA()
    {
        RecordingSmtpClient smtp;
        smtp.SetTrustFile(MailServers::TrustFile());
        return exA->ExportSmtp(smtp, "127.0.0.1", "user20@example.org", nullptr, nullptr);
    }

    // By default object mails are imported and IP-address mails are not; the IP tests call it with
    // (0, 1). The SMTP client is there for the replies to refused senders, which go out from
    // user21, so they can be told apart from A's exports from user20.
    int ImportB(int objects = 1, int ips = 0, const std::string& ipSenders = "", const char* user = "user1",
                const char* password = "secret1")
    {
        RecordingPop3Client pop3;
        pop3.SetTrustFile(MailServers::TrustFile());
        RecordingSmtpClient smtp;
        smtp.SetTrustFile(MailServers::TrustFile());
        const int rc = exB->ImportPop3(objects, ips, ipSenders, pop3, "127.0.0.1", user, password, smtp, "127.0.0.1",
                                       "user21@example.org", 0);
        // A POP3 server carries out deletions only at QUIT, so without this call the imported
        // mails would still be counted in the mailbox. The log is copied afterwards so that it
        // includes the end of the session.
        pop3.Quit();
        pop3Log += pop3.log;
        return rc;
    }

    // The texts of B's appointments on the day.
    std::vector<std::string> AppointmentsOfB(int day)
    {
        // The texts come in the order the engine returns them, so tests that compare several of
        // them sort first.
        std::vector<std::string> texts;
        for (const auto& t : b->GetTermine(Day(day, 6, 2026)))
            texts.push_back(t->GetText().GetS());
        return texts;
    }

    // Lists A's rows whatever their state: a mail that was given up counts just like a waiting
    // one.
    std::vector<int32_t> Outbox()
    {
        std::vector<int32_t> ids;
        EXPECT_EQ(KalOutbox::List(fs, ids), 0);
        return ids;
    }

    // A mail to user1 as a sender's mail program would hand it over (SMTP data).
    std::string ObjectMailFrom(const std::string& from, const std::string& body, const std::string& ics)
    {
        // The sender goes into the header as it is, which lets a test pass a display name or a
        // malformed address.
        return "From: " + from + "\r\nSubject: " + ObjectMailSubject +
               "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
               "Content-Type: text/plain\r\n\r\n" +
               body + "\r\n--b\r\nContent-Type: text/calendar\r\n\r\n" + ics + "\r\n--b--\r\n";
    }

    // Members are destroyed in reverse order, so the exchangers go before the logs and engines
    // they were built on, and the servers go last.
    MailServers servers;
    std::unique_ptr<OmbraKalender> a, b;
    FileSet* fsB = nullptr;
    int32_t teamB = 0;
    LogLines logA, logB;
    std::unique_ptr<MailExchange> exA, exB;
    std::string pop3Log;
};

TEST_F(MailExchangeTest, OutboxMailsTravelToTheOtherInstallationOnce)
{
    QueueAppointment("Budget meeting", 3);
    QueueAppointment("Board review", 3);
    QueueAppointment("Lunch", 4);
    ASSERT_EQ(Outbox().size(), 3u);
    ASSERT_EQ(ExportA(), 1) << logA.text;
    EXPECT_TRUE(Outbox().empty()) << logA.text;
    ASSERT_EQ(servers.Received().size(), 3u);
    EXPECT_EQ(servers.MailboxCount("user1"), 3);

    ASSERT_EQ(ImportB(), 1) << logB.text << pop3Log;
    EXPECT_EQ(servers.MailboxCount("user1"), 0);
    auto day3 = AppointmentsOfB(3);
    std::sort(day3.begin(), day3.end());
    EXPECT_EQ(day3, (std::vector<std::string>{"Board review", "Budget meeting"})) << logB.text;
    EXPECT_EQ(AppointmentsOfB(4), std::vector<std::string>{"Lunch"});
    // Each imported mail writes one log line, so three mails give three line ends.
    EXPECT_EQ(std::count(logB.text.begin(), logB.text.end(), '\n'), 3) << logB.text;
    EXPECT_NE(logB.text.find("4E Processed mail from user20@example.org"), std::string::npos) << logB.text;

    // The same mail read a second time (a connection that died before QUIT) changes nothing.
    servers.Deliver("user1", servers.Received()[0].data);
    ASSERT_EQ(ImportB(), 1);
    // Still two, because the repeated mail is recognised. It is also removed from the mailbox
    // rather than left to be read again.
    EXPECT_EQ(AppointmentsOfB(3).size(), 2u);
    EXPECT_EQ(servers.MailboxCount("user1"), 0);
    // No waiting mail: no connection at all.
    const size_t before = servers.Received().size();
    // An empty outbox counts as a successful run.
    EXPECT_EQ(ExportA(), 1);
    EXPECT_EQ(servers.Received().size(), before);
}

TEST_F(MailExchangeTest, RefusedMailsAreAnsweredAndDeletedOthersStay)
{
    QueueAppointment("Source", 10);
    ASSERT_EQ(ExportA(), 1);
    // A really exported mail supplies the calendar attachment for the handmade mails below, so
    // those differ from a good one only in sender, calendar, installation id or structure.
    const std::string good = servers.Received()[0].data;
    MimeParser parsed;
    // The line with a single dot, which ends a mail in SMTP and POP3 transfers, is put back before
    // parsing.
    std::string withEnd = good + ".\r\n";
    MailMemoryReader withEndReader(withEnd.data(), withEnd.size());
    ASSERT_EQ(parsed.Parse(withEndReader, nullptr), 0);
    ObjectMailContent content;
    ASSERT_TRUE(RecognizeObjectMail(parsed, content));
    const std::string ics = content.attachment;
    const std::string idA = a->GetKalUniqueId().GetS();
    // Empty the mailbox of the exported mail; B's rules come next.
    exB->acceptedSenders = "user2@example.org\nuser3@example.org\nuser4@example.org\nuser5@example.org";
    // Only "Team" is open for import. "Private", created below, therefore exists but is closed,
    // which is refused with a different reply than the unknown "Nowhere".
    exB->importCalendars = std::to_string(teamB);
    ASSERT_EQ(ImportB(), 1);   // user20 is not accepted: answered and deleted
    EXPECT_NE(logB.text.find("Ignored and deleted mail from user20@example.org because the sender is not allowed "
                             "for mail import."),
              std::string::npos)
        << logB.text;

    const int32_t otherB = [&] {
        OmbraBenutzer cal;
        cal.SetId(b->GetNextId(1));
        cal.SetText("Private");
        EXPECT_EQ(b->SaveBenutzer(&cal), 0);
        return cal.GetId();
    }();
    (void)otherB;
    servers.Deliver("user1", ObjectMailFrom("user2@example.org", ObjectMailBody("Nowhere", idA, false), ics));
    servers.Deliver("user1", ObjectMailFrom("Three <user3@example.org>", ObjectMailBody("Private", idA, false), ics));
    // Carries B's own installation id, so B sees it as its own mail and leaves it alone, although
    // user4 is an accepted sender.
    servers.Deliver(
        "user1", ObjectMailFrom("user4@example.org", ObjectMailBody("Team", b->GetKalUniqueId().GetS(), false), ics));
    servers.Deliver("user1", "From: user5@example.org\r\nSubject: " + std::string(ObjectMailSubject) + "\r\n\r\n" +
                                 ObjectMailBody("Team", idA, false) + "\r\n");
    // In the encoded word =0D=0A is a line break and the underscore a space, so the decoded sender
    // would run on into a Bcc header line. Such a mail gets no reply.
    servers.Deliver("user1", ObjectMailFrom("Bad <=?us-ascii?Q?user6@example.org=0D=0ABcc:_x?=>",
                                            ObjectMailBody("Team", idA, false), ics));
    ASSERT_EQ(ImportB(), 1) << logB.text;
    // The own-id mail, the mail without attachment and the one with a broken sender stay.
    EXPECT_EQ(servers.MailboxCount("user1"), 3) << logB.text;
    EXPECT_NE(logB.text.find("Incoming mail from user2@example.org has been ignored. Unknown calendar: Nowhere"),
              std::string::npos);
    EXPECT_NE(logB.text.find("Ignored and deleted mail from user3@example.org because the calendar Private is not "
                             "allowed for mail import."),
              std::string::npos);
    // The replies reached the senders' mailboxes.
    std::map<std::string, std::string> replies;
    // Filtering on user21 leaves out the mail A exported as user20.
    for (const ReceivedMail& m : servers.Received())
        if (m.from == "user21@example.org")
            replies[m.to[0]] = m.data;
    // One reply from the first import (user20) and two from the second (user2 and user3). The
    // three mails that stay are not answered.
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_NE(replies["user20@example.org"].find("Subject: Tidora couldn't process object!\r\n"), std::string::npos);
    EXPECT_NE(replies["user20@example.org"].find("You have no import rights at the recipient."), std::string::npos);
    EXPECT_NE(replies["user2@example.org"].find("The calendar 'Nowhere' is not known."), std::string::npos);
    EXPECT_NE(replies["user3@example.org"].find("The recipient didn't allow to import into calendar 'Private'."),
              std::string::npos);
    EXPECT_TRUE(AppointmentsOfB(10).empty());
}

TEST_F(MailExchangeTest, IpAddressMailsOlderEqualNewer)
{
    OmbraBenutzer linked;
    linked.SetId(b->GetNextId(1));
    linked.SetText("Office at A");
    // IP-address mails are matched to a calendar by this server name; the later mail for
    // "unknown-pc" finds none.
    linked.SetServerName("office-pc");
    linked.SetFlags(1);
    ASSERT_EQ(b->SaveBenutzer(&linked), 0) << TakeErrorText();
    const int32_t linkedId = linked.GetId();
    // The exchanger's clock is fixed so that the test decides which mail is older. The time is
    // captured by value because the clock function outlives this call. A failing ASSERT in here
    // leaves only the lambda, not the test.
    auto send = [&](XDateTime when, std::vector<std::string> addresses, const char* server = "office-pc") {
        exA->clock = [when]() { return when; };
        RecordingSmtpClient smtp;
        smtp.SetTrustFile(MailServers::TrustFile());
        ASSERT_EQ(exA->SendIpSmtp(smtp, "127.0.0.1", "user20@example.org", addresses, server,
                                  "user1@example.org\n\nuser1@example.org", nullptr, nullptr),
                  1);
    };
    // Reads b at each call, so it also works after the engine has been replaced.
    auto ips = [&]() {
        std::vector<std::string> out;
        OmbraBenutzer* cal = b->GetBenutzer(linkedId);
        String ip;
        for (int i = 0; cal && cal->GetIp(i, ip); ++i)
            out.push_back(ip.GetS());
        return out;
    };
    send(XDateTime(7, 3, 2026, 8, 0, 0), {"203.0.113.7", "203.0.113.8"});
    EXPECT_EQ(servers.MailboxCount("user1"), 2);   // two recipient entries: two mails
    ASSERT_EQ(ImportB(0, 1), 1) << logB.text;
    // The second of the two mails carries the same time and replaces the list with itself, so
    // there are two addresses and not four.
    EXPECT_EQ(ips(), (std::vector<std::string>{"203.0.113.7", "203.0.113.8"}));
    EXPECT_EQ(servers.MailboxCount("user1"), 0);

    send(XDateTime(7, 3, 2026, 7, 59, 59), {"198.51.100.1"});   // older: deleted, nothing changes
    ASSERT_EQ(ImportB(0, 1), 1);
    EXPECT_EQ(ips(), (std::vector<std::string>{"203.0.113.7", "203.0.113.8"}));
    EXPECT_EQ(servers.MailboxCount("user1"), 0);
    send(XDateTime(7, 3, 2026, 8, 0, 0), {"198.51.100.2"});   // equal: replaces
    ASSERT_EQ(ImportB(0, 1), 1);
    EXPECT_EQ(ips(), std::vector<std::string>{"198.51.100.2"});
    // The stored change survives a new engine (it was saved).
    b = std::make_unique<OmbraKalender>(fsB);
    EXPECT_EQ(ips(), std::vector<std::string>{"198.51.100.2"});

    // A server nobody here knows: the mail stays. An allowed list without the sender: answered
    // and deleted.
    send(XDateTime(8, 3, 2026, 8, 0, 0), {"192.0.2.1"}, "unknown-pc");
    // The old exB was built on the engine that has just been replaced, so it must not import any
    // more.
    exB = MakeExchange(*b, logB);
    ASSERT_EQ(ImportB(0, 1), 1);
    EXPECT_EQ(servers.MailboxCount("user1"), 2);
    send(XDateTime(8, 3, 2026, 8, 0, 0), {"192.0.2.1"});
    ASSERT_EQ(ImportB(0, 1, "partner.example"), 1);
    // Four mails were waiting, two for "unknown-pc" and two for "office-pc", and only the latter
    // pair is deleted. A mail for an unknown server stays even when its sender isn't on the
    // allowed list.
    EXPECT_EQ(servers.MailboxCount("user1"), 2);
    EXPECT_EQ(ips(), std::vector<std::string>{"198.51.100.2"});
    EXPECT_NE(logB.text.find("because the sender is not allowed for ip import."), std::string::npos);
}

TEST_F(MailExchangeTest, ServerDroppingInDataLosesAndDuplicatesNothing)
{
    QueueAppointment("One", 12);
    QueueAppointment("Two", 12);
    servers.SetFaults("{\"smtp_drop_after_data_bytes\": 200}");
    EXPECT_EQ(ExportA(), 1);
    EXPECT_NE(logA.text.find("Can't send mail to recipient user1@example.org!"), std::string::npos) << logA.text;
    EXPECT_EQ(Outbox().size(), 2u);
    EXPECT_TRUE(servers.Received().empty());
    // Both wait again (state 0) and go at the next run.
    KalOutboxMail m;
    for (int32_t id : Outbox()) {
        ASSERT_EQ(KalOutbox::Read(fs, id, m), 0);
        EXPECT_EQ(m.state, KalOutbox::StateWaiting);
    }
    servers.SetFaults("{}");
    EXPECT_EQ(ExportA(), 1);
    EXPECT_TRUE(Outbox().empty());
    EXPECT_EQ(servers.Received().size(), 2u);
    // An unreachable server: every taken row waits again.
    QueueAppointment("Three", 12);
    // Overrides the port set by MakeExchange with one where no mail server is expected. The two
    // earlier mails are already gone, so "Three" is the only row left to check.
    exA->smtpPort = 1;
    EXPECT_EQ(ExportA(), 0);
    EXPECT_NE(logA.text.find("Can't connect to smtp server!"), std::string::npos);
    ASSERT_EQ(Outbox().size(), 1u);
    ASSERT_EQ(KalOutbox::Read(fs, Outbox()[0], m), 0);
    EXPECT_EQ(m.state, KalOutbox::StateWaiting);
}

TEST_F(MailExchangeTest, ARefusedMailIsTriedAgainThenGivenUpAndKept)
{
    QueueAppointment("Refused", 13);
    servers.SetFaults("{\"smtp\": {\"RCPT\": \"550 no such user\"}}");
    // Each run makes one attempt, and the last one changes the row's state. The log text checked
    // below contains the number 5, so it has to be changed together with MaxSendAttempts.
    for (int run = 1; run <= MailExchange::MaxSendAttempts; ++run)
        EXPECT_EQ(ExportA(), 1);
    ASSERT_EQ(Outbox().size(), 1u);
    KalOutboxMail m;
    ASSERT_EQ(KalOutbox::Read(fs, Outbox()[0], m), 0);
    // The row is kept in this state instead of being deleted, so the unsent mail isn't lost.
    EXPECT_EQ(m.state, KalOutbox::StateGivenUp);
    EXPECT_NE(logA.text.find("Gave up sending mail to recipient user1@example.org after 5 attempts"), std::string::npos)
        << logA.text;
}

// A result other than 0 makes the flush to disk fail.
int RefuseFlush(const std::string&)
{
    return 1;
}

TEST_F(MailExchangeTest, AStoreThatCannotCommitKeepsTheMailForTheNextRun)
{
    QueueAppointment("Durable", 14);
    ASSERT_EQ(ExportA(), 1);
    PlatformFile::SetSyncFault(RefuseFlush);
    const int rc = ImportB();
    // The fault is global, so it is removed before the first check; a failing assertion can't
    // carry it into later tests.
    PlatformFile::SetSyncFault(nullptr);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(logB.text.find("stays in the mailbox"), std::string::npos) << logB.text;
    EXPECT_EQ(servers.MailboxCount("user1"), 1);
    TakeErrorText();
    Restart();
    // The file set is fetched again because fsB was taken before the restart. Only exB is rebuilt
    // below, so a further ExportA here would first need a new exA.
    b = std::make_unique<OmbraKalender>(DataBase::GetFileset(31));
    a = std::make_unique<OmbraKalender>(fs);
    exB = MakeExchange(*b, logB);
    // Read by a new engine, so this shows what reached the disk and not what the failed import
    // held in memory.
    EXPECT_TRUE(AppointmentsOfB(14).empty());
    ASSERT_EQ(ImportB(), 1) << logB.text;
    EXPECT_EQ(AppointmentsOfB(14), std::vector<std::string>{"Durable"});
    EXPECT_EQ(servers.MailboxCount("user1"), 0);
}

// The child of the test below: the worker's send run on the parent's data folder.
TEST(MailExchangeChild, SendRun)
{
    // The variable is set only by the parent test; in an ordinary run of the test program this
    // test skips itself.
    const std::string folder = EnvOr("TIDORA_MAIL_CHILD_DIR");
    if (folder.empty())
        GTEST_SKIP() << "runs only as a child of KilledDuringASendRunAndRestarted";
    ChildDatabase db(folder);
    OmbraKalender k(db.fs);
    MailExchange ex(0, nullptr, 0, &k, 0, "", "", "");
    ex.smtpPort = std::atoi(EnvOr("TIDORA_MAIL_CHILD_PORT").c_str());
    SmtpClient smtp;
    smtp.protocolLogMask = 0;
    smtp.SetTrustFile(MailServers::TrustFile());
    ex.ExportSmtp(smtp, "127.0.0.1", "user20@example.org", nullptr, nullptr);
    // Leaves at once without destructors or a test report. The parent normally kills the process
    // before this point, while the server is holding back an answer.
    std::_Exit(0);
}

TEST_F(MailExchangeTest, KilledDuringASendRunAndRestarted)
{
    QueueAppointment("First", 15);
    QueueAppointment("Second", 15);
    QueueAppointment("Third", 15);
    servers.SetFaults("{\"smtp_hang_after_data_count\": 1}");
    // A separate process is needed because only a real kill leaves the outbox rows as a dying
    // worker does, still marked as taken.
    TestProcess child =
        TestProcess::Start("MailExchangeChild.SendRun", {{"TIDORA_MAIL_CHILD_DIR", dir},
                                                         {"TIDORA_MAIL_SERVERS", servers.folder},
                                                         {"TIDORA_MAIL_CHILD_PORT", std::to_string(servers.smtp)}});
    ASSERT_TRUE(child.Started());
    // The first mail is accepted, the server holds the second one's answer: the run is in the
    // middle of its mails when the worker dies.
    for (int i = 0; i < 400 && !PlatformFile::Exists(servers.folder + "/hanging"); ++i)
        SleepMs(25);
    // The loop above waits up to 400 times 25 ms, about 10 seconds, for the server's marker file.
    ASSERT_TRUE(PlatformFile::Exists(servers.folder + "/hanging"));
    child.Kill();
    // The child has to be gone before the parent works on the same outbox again.
    child.Wait();
    ASSERT_EQ(servers.Received().size(), 1u);
    servers.SetFaults("{}");
    // The restarted worker takes the dead run's rows back and sends what is left, once.
    exA = MakeExchange(*a, logA);
    ASSERT_EQ(ExportA(), 1) << logA.text;
    // Of three rows one was sent and removed, which leaves two to take back. With the mail already
    // received, that makes the three expected below and no duplicate.
    EXPECT_NE(logA.text.find("2 outbox mails of an ended send run are waiting again."), std::string::npos) << logA.text;
    EXPECT_TRUE(Outbox().empty());
    EXPECT_EQ(servers.Received().size(), 3u);
    ASSERT_EQ(ImportB(), 1) << logB.text;
    auto texts = AppointmentsOfB(15);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"First", "Second", "Third"}));
}

TEST_F(MailExchangeTest, OpenImportIsWarnedAboutAtStart)
{
    // The object mail warning depends on acceptedSenders and the IP warning on the last argument,
    // so both have to be set before the second Start stays silent.
    exB->Start(1, 1, "");
    EXPECT_NE(logB.text.find("2E Object mails are imported from every sender"), std::string::npos);
    EXPECT_NE(logB.text.find("2E IP-address mails are imported from every sender"), std::string::npos);
    logB.text.clear();
    exB->acceptedSenders = "partner.example";
    exB->Start(1, 1, "partner.example");
    EXPECT_EQ(logB.text, "");
}

}   // namespace
