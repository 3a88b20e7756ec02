// The mail exchanger in MAPI mode under Wine, through the Simple MAPI stand-in MAPI32.DLL
// (platform/mapi): its inbox is the maildir that the real SMTP server delivers into, its
// sending goes to that server. Installation A (file set 30) sends, installation B (file set
// 31) imports; IP-address mails; the reminder mail; the current folder kept; and the service
// mode with Wine's logon and impersonation.
#include "KalOutbox.h"
#include "KalTestSupport.h"
#include "MailClientTestSupport.h"
#include "MailExchange.h"
#include "MailServers.h"
#include "ObjectMail.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>

namespace {

class MailExchangeMapiTest : public KalFixture {
protected:
    void SetUp() override
    {
        START_MAIL_SERVERS_OR_SKIP(servers);
        KalFixture::SetUp();
        // The stand-in's configuration: user1's mailbox is the inbox of both installations'
        // MAPI profile; sending goes to the SMTP server.
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        ini = std::string(temp) + "tidora-mapi-test.ini";
        logon = std::string(temp) + "tidora-mapi-logon.txt";
        DeleteFileA(logon.c_str());
        std::ofstream(ini) << "[Mapi]\nMaildir=" << servers.folder
                           << "\\mail\\user1\nSmtpServer=127.0.0.1\nSmtpPort=" << servers.smtp
                           << "\nSender=worker@example.org\nTrustFile=" << MailServers::TrustFile()
                           << "\nLogFile=" << logon << "\n";
        SetEnvironmentVariableA("TIDORA_MAPI_INI", ini.c_str());
        a = Engine();
        OmbraBenutzer* office = a->GetBenutzer(firstKal);
        ASSERT_EQ(office->AddEMail("user1@example.org", "Team"), 0);
        ASSERT_EQ(a->SaveBenutzer(office), 0) << TakeErrorText();
        fsB = DataBase::GetFileset(31);
        ASSERT_EQ(OmbraKalender::CreateDatabase(fsB, "admin", AdminPassword, "Team", nullptr, &teamB), 0)
            << TakeErrorText();
        b = std::make_unique<OmbraKalender>(fsB);
    }

    std::unique_ptr<MailExchange> Mapi(OmbraKalender& k, LogLines& log, int service = 0, const char* user = "",
                                       const char* password = "")
    {
        return std::make_unique<MailExchange>(0, log.Sink(), service, &k, 1, user, "", password);
    }

    int32_t QueueAppointment(const char* text, int day)
    {
        auto t = a->CreateTermin();
        t->SetDatum(Day(day, 6, 2026));
        t->SetVon(XTime(10, 0));
        t->SetBis(XTime(11, 0));
        t->SetText(text);
        EXPECT_EQ(a->SaveTermin(t.get()), 0) << TakeErrorText();
        std::vector<KalSaveProblem> failures;
        EXPECT_EQ(a->DistObject(KalObjectTermin, nullptr, t.get(), 0, nullptr, failures), 0);
        return t->GetId();
    }

    std::vector<std::string> AppointmentsOfB(int day)
    {
        std::vector<std::string> texts;
        for (const auto& t : b->GetTermine(Day(day, 6, 2026)))
            texts.push_back(t->GetText().GetS());
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    std::string CurrentFolder()
    {
        char folder[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, folder);
        return folder;
    }

    MailServers servers;
    std::string ini, logon;
    std::unique_ptr<OmbraKalender> a, b;
    FileSet* fsB = nullptr;
    int32_t teamB = 0;
    LogLines logA, logB;
};

TEST_F(MailExchangeMapiTest, ObjectMailsAndIpMailsThroughSimpleMapi)
{
    auto exA = Mapi(*a, logA);
    ASSERT_TRUE(exA->HasMapiSession()) << logA.text;
    QueueAppointment("Mapi one", 3);
    QueueAppointment("Mapi two", 3);
    const std::string folder = CurrentFolder();
    ASSERT_EQ(exA->ExportMapi(), 1) << logA.text;
    EXPECT_EQ(CurrentFolder(), folder);
    std::vector<int32_t> left;
    ASSERT_EQ(KalOutbox::List(fs, left), 0);
    EXPECT_TRUE(left.empty()) << logA.text;
    ASSERT_EQ(servers.Received().size(), 2u);
    EXPECT_EQ(servers.MailboxCount("user1"), 2);

    // An own-id mail stays; the two object mails are imported and deleted.
    auto exB = Mapi(*b, logB);
    ASSERT_EQ(exB->ImportMapi(1, 1, ""), 1) << logB.text;
    EXPECT_EQ(AppointmentsOfB(3), (std::vector<std::string>{"Mapi one", "Mapi two"})) << logB.text;
    EXPECT_EQ(servers.MailboxCount("user1"), 0);
    EXPECT_EQ(CurrentFolder(), folder);

    // IP-address mails: two recipients, two mails; B updates its linked calendar from them.
    OmbraBenutzer linked;
    linked.SetId(b->GetNextId(1));
    linked.SetText("Office at A");
    linked.SetServerName("office-pc");
    linked.SetFlags(1);
    ASSERT_EQ(b->SaveBenutzer(&linked), 0);
    exA->clock = []() { return XDateTime(7, 3, 2026, 8, 0, 0); };
    ASSERT_EQ(exA->SendIpMapi({"203.0.113.7"}, "office-pc", "user1@example.org\nnot-an-address"), 1);
    EXPECT_NE(logA.text.find("Can't resolve recipient name: not-an-address!"), std::string::npos) << logA.text;
    EXPECT_EQ(servers.MailboxCount("user1"), 1);
    ASSERT_EQ(exB->ImportMapi(0, 1, ""), 1) << logB.text;
    String ip;
    ASSERT_TRUE(b->GetBenutzer(linked.GetId())->GetIp(0, ip));
    EXPECT_STREQ(ip.GetS(), "203.0.113.7");
    EXPECT_EQ(servers.MailboxCount("user1"), 0);
}

TEST_F(MailExchangeMapiTest, RefusedMailIsAnsweredThroughMapi)
{
    auto exB = Mapi(*b, logB);
    exB->acceptedSenders = "partner.example";
    servers.Deliver("user1",
                    "From: Someone <user9@example.org>\r\nSubject: " + std::string(ObjectMailSubject) +
                        "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\n" +
                        ObjectMailBody("Team", "OTHER", false) + "\r\n--b\r\n\r\nBEGIN:VCALENDAR\r\n--b--\r\n");
    ASSERT_EQ(exB->ImportMapi(1, 0, ""), 1) << logB.text;
    EXPECT_EQ(servers.MailboxCount("user1"), 0);
    const auto received = servers.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].to, std::vector<std::string>{"user9@example.org"});
    EXPECT_NE(received[0].data.find("Subject: Tidora couldn't process object!"), std::string::npos);
}

TEST_F(MailExchangeMapiTest, ReminderMailIsOneMailToEveryRecipientOrNone)
{
    auto ex = Mapi(*a, logA);
    EXPECT_EQ(ex->SendReminderMapi("s", "b", {}), 1);
    EXPECT_EQ(
        ex->SendReminderMapi("Reminder of 'x'", "body",
                             {"user2@example.org", "user3@example.org", "user2@example.org", "user4@example.org"}),
        1);
    EXPECT_EQ(servers.Received().size(), 2u);   // the stand-in sends three recipients a mail
    EXPECT_EQ(ex->SendReminderMapi("s", "b", {"user2@example.org", "unresolvable"}), 0);
    EXPECT_EQ(servers.Received().size(), 2u);
}

TEST_F(MailExchangeMapiTest, ServiceModeLogsOnAsTheConfiguredUser)
{
    // Under Wine LogonUserA accepts the account and impersonation changes nothing visible; the
    // stand-in records the user name the logon ran as.
    char self[256] = {};
    DWORD size = sizeof self;
    GetUserNameA(self, &size);
    auto ex = Mapi(*a, logA, 1, self, "password");
    std::ifstream in(logon);
    std::string line;
    std::getline(in, line);
    RecordProperty("logon", line);
    RecordProperty("log", logA.text);
    std::printf("service mode: logon line \"%s\", log \"%s\"\n", line.c_str(), logA.text.c_str());
    if (ex->HasMapiSession()) {
        EXPECT_EQ(line, std::string("logon user=") + self);
        QueueAppointment("As service", 9);
        EXPECT_EQ(ex->ExportMapi(), 1) << logA.text;
        EXPECT_EQ(servers.Received().size(), 1u);
    } else {
        // The logon or the impersonation failed: it is logged and nothing runs as the service.
        EXPECT_TRUE(logA.text.find("failed with") != std::string::npos) << logA.text;
        EXPECT_EQ(ex->ImportMapi(1, 1, ""), 0);
    }
}

TEST_F(MailExchangeMapiTest, SmtpModeLoadsNoLibraryAndLogsNothing)
{
    // With mail mode SMTP nothing is loaded and nothing is logged; the MAPI operations fail.
    MailExchange smtpMode(0, logA.Sink(), 0, a.get(), 0, "", "", "");
    EXPECT_FALSE(smtpMode.HasMapiSession());
    EXPECT_EQ(logA.text, "");
    EXPECT_EQ(smtpMode.ImportMapi(1, 1, ""), 0);
}

}   // namespace
