// The client's mailer under Wine through our MAPI32.DLL (platform/mapi) beside the test
// program, which sends to the real SMTP server of the mail tests (aiosmtpd on a free loopback
// port). The dialogs (the library's address book and send dialog, and dialog 182) are driven
// by messages from a timer of this thread while their modal loops run. Installation A (file
// set 30) mails, installation B (file set 31) imports the attachment as the worker would.
#include "KalDialogThunks.h"
#include "KalImportEngineKalender.h"
#include "KalTestSupport.h"
#include "MailByteReader.h"
#include "MailImportSink.h"
#include "MailServers.h"
#include "MapiMailer.h"
#include "MapiStandInDialogs.h"
#include "MimeParser.h"
#include "ObjectMail.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraErinnerung.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"
#include "SimpleMapiTypes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const AddressCaption = "Adressen ausw\xE4hlen";
const char* const KalCaption = "In which calendar should the object be imported at the recipient?";

// ---- the dialog driver: for each (class, caption) an action, run once per new window ----
struct Act {
    const char* windowClass;
    std::string caption;
    std::function<void(HWND)> act;
    int acted = 0;
};
std::vector<Act>* g_acts = nullptr;

VOID CALLBACK DriveTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_acts)
        return;
    for (Act& a : *g_acts) {
        HWND dialog = FindWindowA(a.windowClass, a.caption.c_str());
        if (!dialog || !IsWindowVisible(dialog) || GetPropA(dialog, "driven"))
            continue;
        SetPropA(dialog, "driven", reinterpret_cast<HANDLE>(1));
        if (const char* shot = std::getenv("TIDORA_SCREENSHOT"); shot && *shot) {
            std::printf("screenshot: %s\n", a.caption.c_str());
            std::fflush(stdout);
            const DWORD end = GetTickCount() + DWORD(std::atoi(shot)) * 1000;
            for (MSG m; GetTickCount() < end; Sleep(20))
                while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&m);
                    DispatchMessageA(&m);
                }
        }
        ++a.acted;
        a.act(dialog);
        return;
    }
}

// Runs send with the actions active; send's result.
int Driven(std::vector<Act>& acts, const std::function<int()>& send)
{
    g_acts = &acts;
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveTimer);
    const int result = send();
    KillTimer(nullptr, timer);
    g_acts = nullptr;
    return result;
}

void Press(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}

std::string ItemText(HWND dialog, int id)
{
    char text[2000] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string CurrentFolder()
{
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    return folder;
}

int TempFilesTds()
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    int n = 0;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((std::string(temp) + "TDS*.tmp").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
        do
            ++n;
        while (FindNextFileA(h, &data));
        FindClose(h);
    }
    return n;
}

class MapiMailerWinTest : public KalFixture {
protected:
    void SetUp() override
    {
        START_MAIL_SERVERS_OR_SKIP(servers);
        KalFixture::SetUp();
        ASSERT_TRUE(RegisterKalDialogClass(GetModuleHandleA(nullptr)));
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        ini = std::string(temp) + "tidora-mailer-test.ini";
        log = std::string(temp) + "tidora-mailer-test.log";
        workFolder = std::string(temp) + "tidora-mailer-work";
        CreateDirectoryA(workFolder.c_str(), nullptr);
        DeleteFileA(log.c_str());
        std::ofstream(ini) << "[Mapi]\nProfile=Tidora\nSmtpServer=127.0.0.1\nSmtpPort=" << servers.smtp
                           << "\nSender=client@example.org\nTrustFile=" << MailServers::TrustFile()
                           << "\nLogFile=" << log << "\nWorkFolder=" << workFolder
                           << "\n[AddressBook]\nTeam office=user2@example.org\nAnna=user3@example.org\n";
        SetEnvironmentVariableA("TIDORA_MAPI_INI", ini.c_str());
        a = Engine();
        kal = a->GetBenutzer(firstKal);
        ASSERT_NE(kal, nullptr);
        uid = a->ConnectionGetExternalUniqueId(kal).GetS();
        kalId = a->ConnectionGetExternalKalId(kal);
        ASSERT_FALSE(uid.empty());
        fsB = DataBase::GetFileset(31);
        ASSERT_EQ(OmbraKalender::CreateDatabase(fsB, "admin", AdminPassword, "Team", nullptr, &teamB), 0)
            << TakeErrorText();
        b = std::make_unique<OmbraKalender>(fsB);
        folder = CurrentFolder();
    }

    // The address book's first entry (user2) and "Team" in dialog 182.
    std::vector<Act> ObjectMailActs(const char* kalName = "Team")
    {
        std::string name = kalName;
        return {{"#32770", AddressCaption,
                 [](HWND d) {
                     SendDlgItemMessageA(d, MAPI_ADDRESS_LIST, LB_SETSEL, TRUE, 0);
                     Press(d, IDOK);
                 }},
                {"QUKalDlg", KalCaption, [name](HWND d) {
                     SetDlgItemTextA(d, kMapiKalNameEdit, name.c_str());
                     Press(d, IDOK);
                 }}};
    }

    // The last mail the server took, parsed.
    bool LastMail(MimeParser& parsed, ReceivedMail& mail)
    {
        const auto received = servers.Received();
        if (received.empty())
            return false;
        mail = received.back();
        std::string withEnd = mail.data + ".\r\n";
        MailMemoryReader reader(withEnd.data(), withEnd.size());
        return parsed.Parse(reader, nullptr) == 0;
    }

    // The object mail's attachment imported into B as the worker imports a mail.
    void ImportIntoB(const std::string& ics)
    {
        KalImportEngineKalender engine(*b);
        MailImportSink reader(&engine, teamB);
        reader.SetUpForMail(false, 0, 0, "client@example.org");
        const String error = reader.ImportData(ics.data(), ics.size());
        EXPECT_STREQ(error.GetS(), "");
        EXPECT_STREQ(reader.warnings.GetS(), "");
    }

    MailServers servers;
    std::string ini, log, workFolder, folder, uid;
    std::unique_ptr<OmbraKalender> a, b;
    OmbraBenutzer* kal = nullptr;
    int32_t kalId = 0;
    FileSet* fsB = nullptr;
    int32_t teamB = 0;
};

// The library that answered is ours, beside the program; logon and logoff leave the current
// directory as it was although the library wanders off to its work folder meanwhile.
TEST_F(MapiMailerWinTest, OurLibraryAnswersAndTheFolderStays)
{
    {
        MapiMailer mailer(nullptr, a.get());
        EXPECT_EQ(mailer.IsLoggedOn(), 1);
        char module[MAX_PATH] = {}, program[MAX_PATH] = {};
        GetModuleFileNameA(GetModuleHandleA("MAPI32.DLL"), module, MAX_PATH);
        GetModuleFileNameA(nullptr, program, MAX_PATH);
        std::string expected = program;
        expected = expected.substr(0, expected.find_last_of('\\') + 1) + "MAPI32.DLL";
        EXPECT_STRCASEEQ(module, expected.c_str());
        EXPECT_EQ(CurrentFolder(), folder);
    }
    EXPECT_EQ(CurrentFolder(), folder);
    EXPECT_NE(FileText(log).find("logon user="), std::string::npos) << FileText(log);
    EXPECT_NE(FileText(log).find("logoff"), std::string::npos) << FileText(log);

    // Without a configuration there is no profile: no logon, nothing is sent, no message.
    SetEnvironmentVariableA("TIDORA_MAPI_INI", (workFolder + "\\none.ini").c_str());
    MapiMailer unconfigured(nullptr, a.get(), 0);
    EXPECT_EQ(unconfigured.IsLoggedOn(), 0);
    auto t = a->CreateTermin();
    t->SetDatum(Day(3, 6, 2026));
    EXPECT_EQ(unconfigured.SendTermin(t.get(), kal, String(uid.c_str()), kalId, 0), 0);
    EXPECT_EQ(CurrentFolder(), folder);
}

// Object mails of each kind reach the server with the object mail's subject and text and one
// attachment of the kind's name, which B's import reads back to the same object. The series
// master case hands in an appointment without a date: the recurring appointment of its id goes.
TEST_F(MapiMailerWinTest, ObjectMailsReachTheServerAndImportBack)
{
    auto appointment = a->CreateTermin();
    appointment->SetText("Budget review");
    appointment->SetDatum(Day(3, 6, 2026));
    appointment->SetVon(XTime(10, 0));
    appointment->SetBis(XTime(11, 30));
    ASSERT_EQ(a->SaveTermin(appointment.get()), 0) << TakeErrorText();
    auto event = a->CreateEreignis();
    event->SetText("Trade fair");
    event->SetVon(Day(8, 6, 2026));
    event->SetBis(Day(10, 6, 2026));
    ASSERT_EQ(a->SaveEreignis(event.get()), 0) << TakeErrorText();
    auto task = a->CreateAufgabe();
    task->SetText("Write report");
    task->SetVon(Day(1, 6, 2026));
    task->SetBis(Day(5, 6, 2026));
    ASSERT_EQ(a->SaveAufgabe(task.get()), 0) << TakeErrorText();
    auto series = a->CreateTerminW();
    series->SetText("Weekly call");
    series->SetVon(XTime(9, 0));
    series->SetBis(XTime(9, 30));
    series->SetTypW(0);
    series->SetParamW(0, 1);
    series->SetBeginW(Day(1, 6, 2026));
    ASSERT_EQ(a->SaveObject(series.get()), 0) << TakeErrorText();
    OmbraTermin seriesStandIn;   // what a list shows of the series: no date of its own
    seriesStandIn.SetId(series->GetId(), 0);
    seriesStandIn.SetText("Weekly call");

    struct Case {
        const char* what;
        std::function<int(MapiMailer&)> send;
        const char* attachment;
        std::function<std::string()> inB;   // what B holds afterwards of the object
    };
    const String id(uid.c_str());
    auto textsOfB = [&](XDatum day) {
        std::string texts;
        for (const auto& t : b->GetTermine(day))
            texts += std::string(t->GetText().GetS()) + "|" + std::to_string(t->GetVon().GetHour()) + ":" +
                     std::to_string(t->GetVon().GetMinute()) + "-" + std::to_string(t->GetBis().GetHour()) + ":" +
                     std::to_string(t->GetBis().GetMinute()) + ";";
        return texts;
    };
    const std::vector<Case> cases = {
        {"appointment", [&](MapiMailer& m) { return m.SendTermin(appointment.get(), kal, id, kalId, 1); },
         "Appointment.ics", [&] { return textsOfB(Day(3, 6, 2026)); }},
        {"event", [&](MapiMailer& m) { return m.SendEreignis(event.get(), kal, id, kalId, 1); }, "Event.ics",
         [&] {
             std::string texts;
             for (const auto& e : b->GetEreignisse(Day(9, 6, 2026)))
                 texts += std::string(e->GetText().GetS()) + "|" + std::to_string(e->GetVon().GetValue()) + "-" +
                          std::to_string(e->GetBis().GetValue()) + ";";
             return texts;
         }},
        {"task", [&](MapiMailer& m) { return m.SendAufgabe(task.get(), kal, id, kalId, 1); }, "Task.ics",
         [&] {
             std::string texts;
             for (const auto& t : b->GetAufgaben(Day(3, 6, 2026), 0))
                 texts += std::string(t->GetText().GetS()) + "|" + std::to_string(t->GetVon().GetValue()) + "-" +
                          std::to_string(t->GetBis().GetValue()) + ";";
             return texts;
         }},
        {"series master", [&](MapiMailer& m) { return m.SendTermin(&seriesStandIn, kal, id, kalId, 1); },
         "Appointment.ics", [&] { return textsOfB(Day(15, 6, 2026)); }},
    };
    const std::vector<std::string> expectedInB = {"Budget review|10:0-11:30;",
                                                  "Trade fair|" + std::to_string(Day(8, 6, 2026).GetValue()) + "-" +
                                                      std::to_string(Day(10, 6, 2026).GetValue()) + ";",
                                                  "Write report|" + std::to_string(Day(1, 6, 2026).GetValue()) + "-" +
                                                      std::to_string(Day(5, 6, 2026).GetValue()) + ";",
                                                  "Weekly call|9:0-9:30;"};
    const int tempFiles = TempFilesTds();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const size_t before = servers.Received().size();
        MapiMailer mailer(nullptr, a.get());
        auto acts = ObjectMailActs();
        EXPECT_EQ(Driven(acts, [&] { return cases[i].send(mailer); }), 1);
        EXPECT_EQ(acts[0].acted, 1);
        EXPECT_EQ(acts[1].acted, 1);
        EXPECT_EQ(CurrentFolder(), folder);
        ASSERT_EQ(servers.Received().size(), before + 1);
        MimeParser parsed;
        ReceivedMail mail;
        ASSERT_TRUE(LastMail(parsed, mail));
        EXPECT_EQ(mail.to, std::vector<std::string>{"user2@example.org"});
        EXPECT_EQ(parsed.FieldValue("Subject"), "Tidora Object --will be processed automatically--");
        ObjectMailContent content;
        ASSERT_TRUE(RecognizeObjectMail(parsed, content)) << mail.data;
        EXPECT_EQ(content.calendar, "Team");
        EXPECT_EQ(content.installationId, uid);
        EXPECT_FALSE(content.deletion);
        const MimeParser& inner = InnermostMessage(parsed);
        ASSERT_EQ(inner.parts.size(), 2u);
        // The text part as sent (the line end before the next boundary belongs to the boundary).
        std::string text = inner.parts[0]->body;
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
            text.pop_back();
        EXPECT_EQ(text, "--Tidora Mail--\n--For Kal: Team\n--From: " + uid +
                            "\n\nThis mail contains a termin, an envent or a task as attachment. The "
                            "mail has been generated automatically by the program Tidora. It should "
                            "be processed from a corresponding programm (Tidora) at the recipient. If "
                            "you received this mail by error, please contact the sender of the mail.");
        EXPECT_NE(mail.data.find(std::string("filename=") + cases[i].attachment), std::string::npos);
        ImportIntoB(content.attachment);
        EXPECT_EQ(cases[i].inB(), expectedInB[i]);
    }
    EXPECT_EQ(TempFilesTds(), tempFiles);   // every attachment file is gone again
    // The object handed in for the series stays as it was.
    EXPECT_FALSE(seriesStandIn.GetDatum().IsValid());
    EXPECT_STREQ(seriesStandIn.GetText().GetS(), "Weekly call");
}

// A plain mail opens the library's send dialog with the attachment, an empty subject and no
// recipients; nothing asks for the calendar at the recipient. An unknown recipient keeps the
// dialog open; the user's recipient and subject go out.
TEST_F(MapiMailerWinTest, PlainMailGoesThroughTheSendDialog)
{
    auto appointment = a->CreateTermin();
    appointment->SetText("Lunch");
    appointment->SetDatum(Day(4, 6, 2026));
    appointment->SetVon(XTime(12, 0));
    appointment->SetBis(XTime(13, 0));
    ASSERT_EQ(a->SaveTermin(appointment.get()), 0) << TakeErrorText();
    std::string shownTo = "?", shownSubject = "?", shownFile, problem;
    std::vector<Act> acts = {{"#32770", "Send Mail",
                              [&](HWND d) {
                                  shownTo = ItemText(d, MAPI_SEND_TO);
                                  shownSubject = ItemText(d, MAPI_SEND_SUBJECT);
                                  char file[200] = {};
                                  SendDlgItemMessageA(d, MAPI_SEND_FILES, LB_GETTEXT, 0, LPARAM(file));
                                  shownFile = file;
                                  SetDlgItemTextA(d, MAPI_SEND_TO, "nobody");
                                  SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                               LPARAM(GetDlgItem(d, IDOK)));
                                  problem = ItemText(d, MAPI_SEND_PROBLEM);
                                  SetDlgItemTextA(d, MAPI_SEND_TO, "Anna");
                                  SetDlgItemTextA(d, MAPI_SEND_SUBJECT, "Lunch on Thursday");
                                  Press(d, IDOK);
                              }},
                             {"QUKalDlg", KalCaption, [](HWND d) { Press(d, IDCANCEL); }}};
    MapiMailer mailer(nullptr, a.get(), 0);
    EXPECT_EQ(Driven(acts, [&] { return mailer.SendTermin(appointment.get(), kal, String(uid.c_str()), kalId, 0); }),
              1);
    EXPECT_EQ(acts[0].acted, 1);
    EXPECT_EQ(acts[1].acted, 0);
    EXPECT_EQ(shownTo, "");
    EXPECT_EQ(shownSubject, "");
    EXPECT_EQ(shownFile, "Appointment.ics");
    EXPECT_EQ(problem, "Unknown recipient: nobody");
    EXPECT_EQ(CurrentFolder(), folder);
    MimeParser parsed;
    ReceivedMail mail;
    ASSERT_TRUE(LastMail(parsed, mail));
    EXPECT_EQ(mail.to, std::vector<std::string>{"user3@example.org"});
    EXPECT_EQ(parsed.FieldValue("Subject"), "Lunch on Thursday");
    ASSERT_EQ(InnermostMessage(parsed).parts.size(), 2u);
    EXPECT_NE(InnermostMessage(parsed).parts[1]->body.find("SUMMARY:Lunch"), std::string::npos);
}

// A cancel in the address book, in dialog 182 or in the send dialog sends nothing and answers
// 0; no attachment file is left behind and the current directory stays.
TEST_F(MapiMailerWinTest, ACancelledAddressBookOrDialogSendsNothing)
{
    auto appointment = a->CreateTermin();
    appointment->SetText("Cancelled");
    appointment->SetDatum(Day(5, 6, 2026));
    appointment->SetVon(XTime(8, 0));
    appointment->SetBis(XTime(9, 0));
    ASSERT_EQ(a->SaveTermin(appointment.get()), 0) << TakeErrorText();
    const String id(uid.c_str());
    const int tempFiles = TempFilesTds();
    auto cancel = [](HWND d) { Press(d, IDCANCEL); };
    auto chooseFirst = [](HWND d) {
        SendDlgItemMessageA(d, MAPI_ADDRESS_LIST, LB_SETSEL, TRUE, 0);
        Press(d, IDOK);
    };
    struct Case {
        const char* what;
        std::vector<Act> acts;
        int mode;
        std::vector<int> acted;
    };
    std::vector<Case> cases = {
        {"address book", {{"#32770", AddressCaption, cancel}, {"QUKalDlg", KalCaption, cancel}}, 1, {1, 0}},
        {"dialog 182", {{"#32770", AddressCaption, chooseFirst}, {"QUKalDlg", KalCaption, cancel}}, 1, {1, 1}},
        {"send dialog", {{"#32770", "Send Mail", cancel}}, 0, {1}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapiMailer mailer(nullptr, a.get());
        EXPECT_EQ(Driven(c.acts, [&] { return mailer.SendTermin(appointment.get(), kal, id, kalId, c.mode); }), 0);
        for (size_t i = 0; i < c.acts.size(); ++i)
            EXPECT_EQ(c.acts[i].acted, c.acted[i]) << i;
        EXPECT_EQ(CurrentFolder(), folder);
    }
    EXPECT_TRUE(servers.Received().empty());
    EXPECT_EQ(TempFilesTds(), tempFiles);
}

// The reminder mail: one mail to the reminder's addresses (an address book name among them)
// and the calendar's reminder address, with the composer's subject and text; nobody to send
// to answers 1 and sends nothing; an unresolvable first address, and a reminder whose object
// is gone, send nothing and answer 0.
TEST_F(MapiMailerWinTest, ReminderMailsGoToEveryRecipientOrToNone)
{
    auto appointment = a->CreateTermin();
    appointment->SetText("Dentist");
    appointment->SetDatum(Day(6, 6, 2026));
    appointment->SetVon(XTime(15, 0));
    appointment->SetBis(XTime(16, 0));
    appointment->SetNotiz("Bring the card");
    OmbraErinnerung& e = appointment->GetErinnerung();
    e.SetValid(1);
    e.SetTyp(1);
    e.SetDatum(Day(6, 6, 2026));
    e.SetZeit(XTime(14, 0));
    ASSERT_EQ(a->SaveTermin(appointment.get()), 0) << TakeErrorText();
    OmbraErinnerung reminder;
    ASSERT_EQ(reminder.Load(fs, appointment->GetId()), 0);
    OmbraBenIdList kals;
    kals.AddId(firstKal);

    MapiMailer mailer(nullptr, a.get());
    EXPECT_EQ(mailer.SendErinnerung(&reminder, kals), 1);   // nobody to send to
    EXPECT_TRUE(servers.Received().empty());

    OmbraBenutzer* office = a->GetBenutzer(firstKal);
    office->SetAlarmEMail("user4@example.org");
    ASSERT_EQ(a->SaveBenutzer(office), 0) << TakeErrorText();
    OmbraErinnerung two = reminder;
    ASSERT_EQ(two.AddEMail("Anna"), 0);
    ASSERT_EQ(two.AddEMail("user5@example.org"), 0);
    EXPECT_EQ(mailer.SendErinnerung(&two, kals), 1);
    EXPECT_EQ(CurrentFolder(), folder);
    MimeParser parsed;
    ReceivedMail mail;
    ASSERT_TRUE(LastMail(parsed, mail));
    EXPECT_EQ(servers.Received().size(), 1u);
    EXPECT_EQ(mail.to, (std::vector<std::string>{"user3@example.org", "user5@example.org", "user4@example.org"}));
    const std::string subject = parsed.FieldValue("Subject");
    EXPECT_EQ(subject.rfind("Reminder of 'Dentist' at the ", 0), 0u) << subject;
    const std::string body = InnermostMessage(parsed).body;
    EXPECT_EQ(body.rfind("This is a mail from the program Tidora, to remind you of the following appointment:\r\n"
                         "\r\nDentist\r\n\r\nat the ",
                         0),
              0u)
        << body;
    EXPECT_NE(body.find("\r\nThe following note exists:\r\n\r\nBring the card\r\n\r\n"), std::string::npos) << body;

    // The extra address list (one a line) comes after the reminder's own addresses.
    EXPECT_EQ(mailer.SendErinnerung(&reminder, "user6@example.org\n\n", kals), 1);
    ASSERT_TRUE(LastMail(parsed, mail));
    EXPECT_EQ(mail.to, (std::vector<std::string>{"user6@example.org", "user4@example.org"}));

    OmbraErinnerung unresolvable = reminder;
    ASSERT_EQ(unresolvable.AddEMail("nobody"), 0);
    ASSERT_EQ(unresolvable.AddEMail("user5@example.org"), 0);
    EXPECT_EQ(mailer.SendErinnerung(&unresolvable, kals), 0);
    EXPECT_EQ(CurrentFolder(), folder);
    EXPECT_EQ(servers.Received().size(), 2u);

    ASSERT_EQ(a->DeleteTermin(appointment.get()), 0) << TakeErrorText();
    EXPECT_EQ(mailer.SendErinnerung(&two, kals), 0);   // its object is gone
    EXPECT_EQ(servers.Received().size(), 2u);
    EXPECT_NE(FileText(log).find("resolve unknown: nobody"), std::string::npos) << FileText(log);
}

// The library's own calls: the logon takes only the configured profile; names resolve through
// the address book (by name or address, case ignored) or as plain addresses, anything else
// (an attempt to smuggle an SMTP command among them) is unknown; a mail goes out with every
// attachment; a mail without recipients and without the dialog is refused; the library changes
// the current directory, as mail programs do, which is why the mailer guards it.
TEST_F(MapiMailerWinTest, TheLibraryResolvesFromItsBookAndSendsEveryAttachment)
{
    HMODULE library = LoadLibraryA("MAPI32.DLL");
    ASSERT_NE(library, nullptr);
    auto entry = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(library, name)); };
    auto initialize = reinterpret_cast<simplemapi::MapiInitializeFn>(entry("MAPIInitialize"));
    auto logon = reinterpret_cast<simplemapi::MapiLogonFn>(entry("MAPILogon"));
    auto logoff = reinterpret_cast<simplemapi::MapiLogoffFn>(entry("MAPILogoff"));
    auto resolve = reinterpret_cast<simplemapi::MapiResolveNameFn>(entry("MAPIResolveName"));
    auto sendMail = reinterpret_cast<simplemapi::MapiSendMailFn>(entry("MAPISendMail"));
    auto freeBuffer = reinterpret_cast<simplemapi::MapiFreeBufferFn>(entry("MAPIFreeBuffer"));
    ASSERT_TRUE(initialize && logon && logoff && resolve && sendMail && freeBuffer);
    simplemapi::MapiInitInfo init = {0, 0};
    ASSERT_EQ(initialize(&init), S_OK);
    EXPECT_STRCASEEQ(CurrentFolder().c_str(), workFolder.c_str());
    SetCurrentDirectoryA(folder.c_str());

    LHANDLE session = 0;
    char other[] = "Other", ours[] = "tidora";
    EXPECT_EQ(logon(0, other, nullptr, 0, 0, &session), ULONG(MAPI_E_LOGON_FAILURE));
    ASSERT_EQ(logon(0, ours, nullptr, 0, 0, &session), ULONG(SUCCESS_SUCCESS));

    struct Case {
        std::string name;
        ULONG result;
        std::string resolvedName, address;
    };
    const std::vector<Case> cases = {
        {"Anna", SUCCESS_SUCCESS, "Anna", "user3@example.org"},
        {" USER2@example.org ", SUCCESS_SUCCESS, "Team office", "user2@example.org"},
        {"user9@example.org", SUCCESS_SUCCESS, "user9@example.org", "user9@example.org"},
        {"nobody", MAPI_E_UNKNOWN_RECIPIENT, "", ""},
        {"Ann", MAPI_E_UNKNOWN_RECIPIENT, "", ""},
        {"a@example.org>\r\nRCPT TO:<user9@example.org", MAPI_E_UNKNOWN_RECIPIENT, "", ""},
        {"", MAPI_E_UNKNOWN_RECIPIENT, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name;
        lpMapiRecipDesc r = nullptr;
        ASSERT_EQ(resolve(session, 0, name.data(), 0, 0, &r), c.result);
        if (c.result != SUCCESS_SUCCESS)
            continue;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->ulRecipClass, ULONG(MAPI_TO));
        EXPECT_STREQ(r->lpszName, c.resolvedName.c_str());
        EXPECT_STREQ(r->lpszAddress, c.address.c_str());
        freeBuffer(r);
    }

    const std::string one = workFolder + "\\first.txt", two = workFolder + "\\second.txt";
    std::ofstream(one, std::ios::binary) << "first attachment";
    std::ofstream(two, std::ios::binary) << "second attachment";
    char subject[] = "Two files", text[] = "See both.", anna[] = "Anna";
    std::string onePath = one, twoPath = two;
    char oneName[] = "One.txt", twoName[] = "Two.txt";
    MapiFileDesc files[2] = {{0, 0, ULONG(-1), onePath.data(), oneName, nullptr},
                             {0, 0, ULONG(-1), twoPath.data(), twoName, nullptr}};
    MapiRecipDesc to = {0, MAPI_TO, anna, nullptr, 0, nullptr};
    MapiMessage message = {};
    message.lpszSubject = subject;
    message.lpszNoteText = text;
    message.nFileCount = 2;
    message.lpFiles = files;
    EXPECT_EQ(sendMail(session, 0, &message, 0, 0), ULONG(MAPI_E_UNKNOWN_RECIPIENT));   // nobody to send to
    EXPECT_TRUE(servers.Received().empty());
    message.nRecipCount = 1;
    message.lpRecips = &to;
    ASSERT_EQ(sendMail(session, 0, &message, 0, 0), ULONG(SUCCESS_SUCCESS));
    MimeParser parsed;
    ReceivedMail mail;
    ASSERT_TRUE(LastMail(parsed, mail));
    EXPECT_EQ(mail.to, std::vector<std::string>{"user3@example.org"});
    const MimeParser& inner = InnermostMessage(parsed);
    ASSERT_EQ(inner.parts.size(), 3u) << mail.data;
    EXPECT_EQ(inner.parts[1]->body, "first attachment");
    EXPECT_EQ(inner.parts[2]->body, "second attachment");
    EXPECT_NE(mail.data.find("filename=Two.txt"), std::string::npos);
    EXPECT_EQ(logoff(session, 0, 0, 0), ULONG(SUCCESS_SUCCESS));
    SetCurrentDirectoryA(folder.c_str());
    FreeLibrary(library);
}

}   // namespace
