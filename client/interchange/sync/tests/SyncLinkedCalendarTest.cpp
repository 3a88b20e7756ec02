// Calendars linked to another installation, reached through the calendar engine's connection
// calls: this program works on data folder A with calendars linked to calendars of
// installation B, whose database server runs in a child process (this program again, running
// DbServerHost.Serve) on a loopback port. The client's guarded save stores, changes and deletes
// objects of the linked calendars; B's own engine (attached through the same server) shows
// what B holds.
#include <gtest/gtest.h>

#include <deque>

#include "DataBase.h"
#include "DbServedFolder.h"
#include "GuardedSave.h"
#include "KalConnection.h"
#include "LinkedCalendarConnections.h"
#include "SaveTexts.h"
#include "SyncFixture.h"

namespace {

constexpr long OwnSetOfB = 127;
const char ClerkName[] = "Clerk";
const char ClerkPassword[] = "clerk's password";

struct Question {
    std::string text;
    std::string caption;
    int style;
};

// The guarded save's questions, answered from a script (OK, and No to a conflict, when it is
// empty).
class ScriptedQuestions : public SaveQuestions {
public:
    int Ask(const std::string& text, const std::string& caption, int style) override
    {
        asked.push_back({text, caption, style});
        if (!answers.empty()) {
            int a = answers.front();
            answers.pop_front();
            return a;
        }
        return style == kStyleYesNoCancel ? kAnswerNo : kAnswerOk;
    }
    int AskNoRights(const std::string& text, int) override
    {
        asked.push_back({text, "no rights", 0});
        return kNoRightsCancel;
    }
    void SuspendRefresh() override {}
    void ResumeRefresh() override {}
    std::deque<int> answers;
    std::vector<Question> asked;
};

class SyncLinkedCalendarTest : public SyncFixture {
protected:
    void SetUp() override
    {
        KalPassword::SetIterations(1000);
        folderB = NewFolder("linked-b");
        std::filesystem::create_directories(folderB);
        port = server.Start(folderB);
        ASSERT_NE(port, 0) << "the database server of B did not start";
        SyncFixture::SetUp();
        ASSERT_EQ(DataBase::AddLinkedIpFileSet(OwnSetOfB, 30, "127.0.0.1", port, 100, 10), 1) << TakeKalErrorText();
        FileSet* setB = DataBase::GetFileset(OwnSetOfB);
        ASSERT_EQ(OmbraKalender::CreateDatabase(setB, KalDataFolder::AdminName, KalDataFolder::AdminPassword, "Office",
                                                nullptr, nullptr),
                  0)
            << TakeKalErrorText();
        engineB = std::make_unique<OmbraKalender>(setB);
        ASSERT_TRUE(engineB->IsReady()) << TakeKalErrorText();
        for (const char* name : {"Team", "Closed"}) {
            OmbraBenutzer cal;
            cal.SetId(engineB->GetNextId(1));
            cal.SetText(name);
            ASSERT_EQ(engineB->SaveBenutzer(&cal), 0);
        }
        ASSERT_EQ(engineB->SetSetting("KalUniqueId", "REMOTE0000000002"), 0);
        engineB = std::make_unique<OmbraKalender>(setB);
        ASSERT_TRUE(engineB->Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword));
        for (OmbraBenutzer* c = engineB->GetBenutzer(); c; c = c->GetNext()) {
            if (c->GetText() == String("Team"))
                teamB = c->GetId();
            if (c->GetText() == String("Closed"))
                closedB = c->GetId();
        }
        // B's administrator may do everything in "Team"; B's clerk too, but may only look
        // at "Closed".
        engineB->GetAktLogin()->SetKalRecht(teamB, KalRechtAll);
        ASSERT_EQ(engineB->GetAktLogin()->Save(engineB->GetFileSet()), 0);
        OmbraLogin clerk(engineB->GetFileSet(), engineB->GetNextId(1));
        clerk.SetName(ClerkName);
        clerk.SetPassWort(ClerkPassword);
        clerk.SetAdmin(0);
        clerk.SetKalRecht(teamB, KalRechtAll);
        clerk.SetKalRecht(closedB, 0x1 | 0x2 | 0x4);
        ASSERT_EQ(clerk.Save(engineB->GetFileSet()), 0);

        OmbraKalender::SetLinkedConnections(&connections);
        linked = Link("Team at B", ("127.0.0.1:" + std::to_string(port)).c_str(), "Team");
        engineConnection = std::make_unique<EngineConnection>(Engine());
        save = std::make_unique<GuardedSave>(Engine(), questions, *engineConnection);
    }
    void TearDown() override
    {
        save.reset();
        connections.CloseAll(Engine());
        OmbraKalender::SetLinkedConnections(nullptr);
        engineB.reset();
        DataBase::RemovedLinkedFileSet(OwnSetOfB);
        server.Stop();
        SyncFixture::TearDown();
    }
    // A calendar here linked to the calendar remote at the server, with B's administrator's
    // login (or the password given).
    int32_t Link(const char* name, const char* serverName, const char* remote,
                 const char* password = KalDataFolder::AdminPassword, const char* user = KalDataFolder::AdminName)
    {
        OmbraBenutzer cal;
        cal.SetId(Engine().GetNextId(1));
        cal.SetText(name);
        cal.SetServerName(serverName);
        cal.SetKalenderName(remote);
        cal.SetUserName(user);
        cal.SetPassword(password);
        EXPECT_EQ(Engine().SaveBenutzer(&cal), 0);
        OmbraLogin* admin = Engine().GetAktLogin();
        admin->SetKalRecht(cal.GetId(), KalRechtAll);
        EXPECT_EQ(admin->Save(Engine().GetFileSet()), 0);
        return cal.GetId();
    }
    // A new object of the kind for the calendar, as the client makes it.
    std::unique_ptr<OmbraObject> NewObject(int kind, int32_t kal, const char* text)
    {
        std::unique_ptr<OmbraObject> o = Engine().CreateObject(kind);
        o->GetIdList().ClearList();
        o->GetIdList().AddId(kal);
        SetTextOf(o.get(), text);
        return o;
    }
    // The object of B's calendar with the text (none: null).
    std::unique_ptr<OmbraObject> AtB(int32_t kal, const std::string& text)
    {
        for (auto& o : AllObjectsOf(*engineB, kal))
            if (TextOf(o.get()).GetS() == text)
                return std::move(o);
        return nullptr;
    }
    std::string KalNameOf(int32_t kal) { return Engine().GetBenutzer(kal)->GetText().GetS(); }

    DbServedFolder server;
    int port = 0;
    std::string folderB;
    std::unique_ptr<OmbraKalender> engineB;
    int32_t teamB = 0, closedB = 0, linked = 0;
    LinkedCalendarConnections connections;
    ScriptedQuestions questions;
    std::unique_ptr<EngineConnection> engineConnection;
    std::unique_ptr<GuardedSave> save;
};

}   // namespace

// An appointment, an event and a task saved, changed and deleted in the linked calendar by the
// guarded save: the other installation holds each of them, with its own stamp moved on for the
// change, and the engine shows them as objects of the linked calendar.
TEST_F(SyncLinkedCalendarTest, GuardedSavesReachTheOtherInstallation)
{
    struct Case {
        int kind;
        const char* text;
    } cases[] = {{KalObjectTermin, "appointment"}, {KalObjectEreignis, "event"}, {KalObjectAufgabe, "task"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // New.
        std::unique_ptr<OmbraObject> edited = NewObject(c.kind, linked, c.text);
        int32_t changed = 0;
        ASSERT_EQ(save->Save(nullptr, edited.get(), &changed), 1);
        EXPECT_EQ(changed, linked);
        EXPECT_TRUE(questions.asked.empty());
        std::unique_ptr<OmbraObject> there = AtB(teamB, c.text);
        ASSERT_TRUE(there);
        EXPECT_EQ(there->GetKalObjectType(), c.kind);
        EXPECT_EQ(there->GetIdList().GetCount(), 1);
        // Nothing of it is stored here.
        EXPECT_TRUE(SortedTextsOf(Engine(), linked).empty());

        // As the engine shows it: the id there, the linked calendar here.
        int32_t kind = 0;
        std::unique_ptr<OmbraObject> previous =
            Engine().ConnectionGetExternalObject(there->GetId(), Engine().GetBenutzer(linked), &kind);
        ASSERT_TRUE(previous);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(previous->GetId(), there->GetId());
        EXPECT_EQ(previous->GetLinkedKalId(), linked);
        EXPECT_TRUE(previous->GetIdList().IsIdIn(linked));
        EXPECT_EQ(TextOf(previous.get()), String(c.text));

        // Changed in place.
        edited = previous->GetCopy();
        std::string changedText = std::string(c.text) + " changed";
        SetTextOf(edited.get(), changedText.c_str());
        ASSERT_EQ(save->Save(previous.get(), edited.get(), &changed), 1);
        std::unique_ptr<OmbraObject> after = AtB(teamB, changedText);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->GetId(), there->GetId());
        EXPECT_GT(after->GetSeqNoChange(), there->GetSeqNoChange());
        EXPECT_FALSE(AtB(teamB, c.text));

        // Deleted.
        previous = Engine().ConnectionGetExternalObject(there->GetId(), Engine().GetBenutzer(linked), &kind);
        ASSERT_TRUE(previous);
        ASSERT_EQ(save->Save(previous.get(), nullptr, &changed), 1);
        EXPECT_FALSE(AtB(teamB, changedText));
        EXPECT_FALSE(engineB->GetObjectById(there->GetId()));
        EXPECT_FALSE(Engine().ConnectionGetExternalObject(there->GetId(), Engine().GetBenutzer(linked), &kind));
        EXPECT_EQ(kind, 0);
    }
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_EQ(Engine().GetConnectionErrorCode(Engine().GetBenutzer(linked)), 0);
    // The identity under which the calendar's objects leave this program: B's.
    EXPECT_EQ(Engine().ConnectionGetExternalUniqueId(Engine().GetBenutzer(linked)), String("REMOTE0000000002"));
    EXPECT_EQ(Engine().ConnectionGetExternalKalId(Engine().GetBenutzer(linked)), teamB);
    EXPECT_EQ(Engine().ConnectionGetExternalKalId(Engine().GetBenutzer(office)), office);
    EXPECT_EQ(connections.OpenCount(), 1);
}

// An object of this installation moved into the linked calendar and out again; one changed
// there meanwhile asks before it is overwritten.
TEST_F(SyncLinkedCalendarTest, MovesAndChangesMeanwhile)
{
    int32_t id = MakeLocal(KalObjectTermin, "moving");
    std::unique_ptr<OmbraObject> previous = Local(id);
    std::unique_ptr<OmbraObject> edited = previous->GetCopy();
    edited->GetIdList().AddId(linked);
    int32_t changed = 0;
    ASSERT_EQ(save->Save(previous.get(), edited.get(), &changed), 1);
    std::unique_ptr<OmbraObject> there = AtB(teamB, "moving");
    ASSERT_TRUE(there);
    EXPECT_EQ(SortedTextsOf(Engine(), office), (SyncTexts{"moving"}));

    // B changes it after this program read it: the question; No keeps B's version, Yes stores ours.
    int32_t kind = 0;
    previous = Engine().ConnectionGetExternalObject(there->GetId(), Engine().GetBenutzer(linked), &kind);
    ASSERT_TRUE(previous);
    ChangeText(*engineB, there->GetId(), "changed at B");
    edited = previous->GetCopy();
    SetTextOf(edited.get(), "changed here");
    ASSERT_EQ(save->Save(previous.get(), edited.get(), &changed), 0);
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0].text,
              std::string(SaveText(125)) + "Team at B" + SaveText(126) + SaveText(127) + SaveText(128));
    EXPECT_EQ(questions.asked[0].style, kStyleYesNoCancel);
    EXPECT_TRUE(AtB(teamB, "changed at B"));
    questions.answers = {kAnswerYes};
    edited = previous->GetCopy();
    SetTextOf(edited.get(), "changed here");
    ASSERT_EQ(save->Save(previous.get(), edited.get(), &changed), 1);
    EXPECT_TRUE(AtB(teamB, "changed here"));
    EXPECT_FALSE(AtB(teamB, "changed at B"));

    // Moved out of the linked calendar into "Team" here: a new object here, deleted there.
    previous = Engine().ConnectionGetExternalObject(there->GetId(), Engine().GetBenutzer(linked), &kind);
    ASSERT_TRUE(previous);
    edited = previous->GetCopy();
    edited->GetIdList().ClearList();
    edited->GetIdList().AddId(team);
    ASSERT_EQ(save->Save(previous.get(), edited.get(), &changed), 1);
    EXPECT_EQ(SortedTextsOf(Engine(), team), (SyncTexts{"changed here"}));
    EXPECT_FALSE(engineB->GetObjectById(there->GetId()));
}

// Connection failures give the failure's text in the question of the guarded save (and in
// GetConnectionErrorString); rights refused there stay refused; nothing is stored anywhere.
TEST_F(SyncLinkedCalendarTest, FailuresAndRefusals)
{
    struct Case {
        const char* name;
        std::string server;
        const char* remote;
        const char* password;
        const char* error;   // null: the rights question
        const char* user = KalDataFolder::AdminName;
    } cases[] = {
        {"Nowhere", "127.0.0.1:1", "Team", KalDataFolder::AdminPassword, "Can't connect!"},
        {"Wrong login", "127.0.0.1:" + std::to_string(port), "Team", "not the password",
         "Invalid user on remote Tidora!"},
        {"No such", "127.0.0.1:" + std::to_string(port), "Nobody", KalDataFolder::AdminPassword,
         "The calendar doesn't exist in the remote Tidora!"},
        {"Closed at B", "127.0.0.1:" + std::to_string(port), "Closed", ClerkPassword, nullptr, ClerkName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t kal = Link(c.name, c.server.c_str(), c.remote, c.password, c.user);
        for (int kind : {KalObjectTermin, KalObjectEreignis, KalObjectAufgabe}) {
            questions.asked.clear();
            std::unique_ptr<OmbraObject> edited = NewObject(kind, kal, "refused");
            int32_t changed = 0;
            EXPECT_EQ(save->Save(nullptr, edited.get(), &changed), 0);
            ASSERT_EQ(questions.asked.size(), 1u);
            const SaveKind& k = SaveKindOf(kind);
            if (c.error) {
                EXPECT_EQ(questions.asked[0].text, std::string(SaveText(k.connStart)) + c.name +
                                                       SaveText(k.connMiddle) + c.error + SaveText(k.connEnd));
                EXPECT_EQ(questions.asked[0].caption, SaveText(k.connCaption));
                EXPECT_EQ(Engine().GetConnectionErrorCode(Engine().GetBenutzer(kal)),
                          OmbraKalender::KalConnectionUnavailable);
                EXPECT_EQ(Engine().GetConnectionErrorString(Engine().GetBenutzer(kal)), String(c.error));
            } else {
                EXPECT_EQ(questions.asked[0].text, std::string(SaveText(k.extRightsStart)) + c.name +
                                                       SaveText(k.extRightsMiddle) + SaveText(k.extRightsEnd));
                EXPECT_EQ(Engine().GetConnectionErrorCode(Engine().GetBenutzer(kal)), 0);
            }
            EXPECT_EQ(questions.asked[0].style, kStyleOkCancel);
        }
        EXPECT_TRUE(SortedTextsOf(*engineB, closedB).empty());
        EXPECT_TRUE(SortedTextsOf(Engine(), kal).empty());
        // A failed calendar has no identity to send objects under.
        if (c.error) {
            EXPECT_EQ(Engine().ConnectionGetExternalUniqueId(Engine().GetBenutzer(kal)), String(""));
            EXPECT_EQ(Engine().ConnectionGetExternalKalId(Engine().GetBenutzer(kal)), 0);
        }
    }
    // Without installed connections every linked calendar is unreachable.
    OmbraKalender::SetLinkedConnections(nullptr);
    EXPECT_EQ(Engine().GetConnectionErrorCode(Engine().GetBenutzer(linked)), OmbraKalender::KalConnectionUnavailable);
    std::unique_ptr<OmbraObject> edited = NewObject(KalObjectTermin, linked, "unreachable");
    EXPECT_EQ(Engine().ConnectionSaveTermin(nullptr, static_cast<OmbraTermin*>(edited.get()), 0), 0);
    OmbraKalender::SetLinkedConnections(&connections);
}
