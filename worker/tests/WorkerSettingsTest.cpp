// The worker's settings: value forms, lists, level names both ways, secrets, the keys and
// order of writing.
#include "SecretProtection.h"
#include "WorkerSettings.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// The store as a map, with every write recorded in order.
class MapStore : public WorkerSettingStore {
public:
    // A missing key reads as an empty string, so a reader of this store can't tell an unset
    // setting from an empty one. The tables below rely on that: an empty stored value is simply
    // left out of the map.
    std::string Get(const std::string& key) override
    {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    int Set(const std::string& key, const std::string& value) override
    {
        // The key is recorded before the value is looked at, so writing an empty text or a list's
        // end marker shows up in writes although it leaves no row in values.
        writes.push_back(key);
        // An empty value removes the row, which is how a list written over a longer one gets its
        // gap.
        if (value.empty())
            values.erase(key);
        else
            values[key] = value;
        // 0 stands for success; the tests expect the same 0 back from Write and WriteList.
        return 0;
    }
    std::map<std::string, std::string> values;
    std::vector<std::string> writes;
};

// Each test runs on a fixture object of its own, so store starts empty every time.
class WorkerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef _WIN32
        // The process id keeps test processes running side by side from sharing, or removing, each
        // other's key file.
        keyFile =
            (std::filesystem::temp_directory_path() / ("tidora-worker-settings-" + std::to_string(::getpid()) + ".key"))
                .string();
        // The variable has to be set before the test body protects its first secret. The last
        // argument replaces a value already in the environment, so a key file configured on the
        // machine is not the one named here.
        setenv("TIDORA_SECRET_KEY_FILE", keyFile.c_str(), 1);
#endif
    }
    void TearDown() override
    {
#ifndef _WIN32
        // remove returns false for a path that does not exist instead of throwing, so teardown
        // also works for tests in which no key file came into being.
        std::filesystem::remove(keyFile);
        unsetenv("TIDORA_SECRET_KEY_FILE");
#endif
    }
    // Stays empty on Windows, where neither SetUp nor TearDown does anything.
    std::string keyFile;
    MapStore store;
};

TEST_F(WorkerSettingsTest, ValueFormsAsStored)
{
    struct Case {
        const char* key;
        const char* stored;
        // A plain function pointer is enough because the lambdas below capture nothing; one that
        // captures would no longer convert.
        std::string (*read)(const WorkerSettings&);
        const char* expected;
    };
    auto tray = [](const WorkerSettings& s) { return std::string(s.trayIcon ? "yes" : "no"); };
    auto port = [](const WorkerSettings& s) { return std::to_string(s.iServerPort); };
    auto size = [](const WorkerSettings& s) { return std::to_string(s.maxLogFileSize); };
    auto dir = [](const WorkerSettings& s) { return s.logDir; };
    auto login = [](const WorkerSettings& s) { return s.alarmLogin; };
    // cert and name give the length instead of the text, which is all the check of the cut texts
    // after the table needs.
    auto cert = [](const WorkerSettings& s) { return std::to_string(s.iServerCertName.size()); };
    auto name = [](const WorkerSettings& s) { return std::to_string(s.ipOwnServername.size()); };
    // Numbers are taken from the leading part of the text: "8080abc" gives 8080, "  -12" gives -12
    // and "abc" gives 0. Only the empty text keeps the default 80, so an unreadable port and an
    // unset one end differently. For the yes/no setting an unknown word such as "jein" reads as
    // yes.
    const Case cases[] = {
        {"TDWTrayIconPlatz3", "", tray, "yes"},   // unset: the default
        {"TDWTrayIconPlatz3", "Nein", tray, "no"},
        {"TDWTrayIconPlatz3", "0", tray, "no"},
        {"TDWTrayIconPlatz3", "false", tray, "no"},
        {"TDWTrayIconPlatz3", "yes", tray, "yes"},
        {"TDWTrayIconPlatz3", "Ja", tray, "yes"},
        {"TDWTrayIconPlatz3", "jein", tray, "yes"},
        {"TDWIServerPortPlatz3", "8080abc", port, "8080"},
        {"TDWIServerPortPlatz3", "abc", port, "0"},
        {"TDWIServerPortPlatz3", "  -12", port, "-12"},
        {"TDWIServerPortPlatz3", "", port, "80"},
        {"TDWMaxLogFileSizePlatz3", "2000000", size, "2000000"},
        {"TDWLogDirPlatz3", "", dir, ".\\Log"},   // empty keeps the default
        {"TDWLogDirPlatz3", "D:\\logs", dir, "D:\\logs"},
        {"TDWAlarmLoginPlatz3", "", login, ""},
        {"TDWIServerCertNamePlatz3", "", cert, "0"},
    };
    // Store and settings are new for each row, so a value read for one row can't pass for the
    // default of the next.
    for (const Case& c : cases) {
        MapStore s;
        if (*c.stored)
            s.values[c.key] = c.stored;
        WorkerSettings settings;
        // The workstation number 3 selects the keys that end in "Platz3".
        settings.Read(s, 3);
        EXPECT_EQ(c.read(settings), c.expected) << c.key << " = \"" << c.stored << "\"";
    }
    // Bounded texts are cut.
    store.values["TDWIServerCertNamePlatz3"] = std::string(150, 'c');
    store.values["TDWIpOwnServernamePlatz3"] = std::string(150, 's');
    WorkerSettings settings;
    settings.Read(store, 3);
    // Of the 150 characters stored, 99 are kept for the certificate name and 69 for the server
    // name.
    EXPECT_EQ(cert(settings), "99");
    EXPECT_EQ(name(settings), "69");
}

TEST_F(WorkerSettingsTest, ListsReadUpToTheFirstGapAndWriteAnEndMarker)
{
    // Entry 2 is missing, so reading stops there and "104" under entry 3 is not returned although
    // it is stored.
    store.values = {
        {"TDWAlarmForKals0Platz3", "101"}, {"TDWAlarmForKals1Platz3", "102"}, {"TDWAlarmForKals3Platz3", "104"}};
    WorkerSettings settings;
    settings.Read(store, 3);
    EXPECT_EQ(settings.alarmForKals, "101\n102");

    // A shorter list over a longer one: entries 0, 1 and an empty 2; entry 3 stays stored.
    store.values = {{"TDWIpEmailsTo0Platz3", "a@x"},
                    {"TDWIpEmailsTo1Platz3", "b@x"},
                    {"TDWIpEmailsTo2Platz3", "c@x"},
                    {"TDWIpEmailsTo3Platz3", "d@x"}};
    // Leaves only the keys written by WriteList for the comparison below.
    store.writes.clear();
    // Empty lines are skipped and use up no index: the leading, doubled and trailing line breaks
    // vanish, "A@y" goes to entry 0 and "B@y" to entry 1. The empty value at entry 2 then removes
    // "c@x".
    EXPECT_EQ(WorkerSettings::WriteList(store, "IpEmailsTo", 3, "\nA@y\n\nB@y\n"), 0);
    EXPECT_EQ(store.writes,
              (std::vector<std::string>{"TDWIpEmailsTo0Platz3", "TDWIpEmailsTo1Platz3", "TDWIpEmailsTo2Platz3"}));
    EXPECT_EQ(store.values["TDWIpEmailsTo3Platz3"], "d@x");
    // The old "d@x" behind the gap does not come back, because reading ends at the removed entry
    // 2. Without the end marker the list would read as four addresses.
    EXPECT_EQ(WorkerSettings::ReadList(store, "IpEmailsTo", 3), "A@y\nB@y");
    EXPECT_EQ(WorkerSettings::ReadList(store, "IpEmailsFrom", 3), "");
}

TEST_F(WorkerSettingsTest, LevelNamesBothWays)
{
    struct Case {
        const char* event;
        const char* file;
        // threeMasks is the one value expected of the POP3, SMTP and web error masks alike.
        int eventMask, fileMask, threeMasks, detail;
        const char* eventBack;
        const char* fileBack;
    };
    // In these rows the three masks are 3 combined with the event and file masks, plus 8 from
    // "Information2" on: event 7 with file 3 gives 7, and "Nothing" twice still gives 3. fileMask
    // is 7 for "Information1" to "Information6", so the way back to a name needs the other masks:
    // 7 against 15 separates the first two, and detail 1, 3, 7 and 15 the rest.
    const Case cases[] = {
        {"", "", 3, 3, 3, 0, "Warning", "Warning"},
        {"Information", "Warning", 7, 3, 7, 0, "Information", "Warning"},
        {"Nothing", "Nothing", 0, 0, 3, 0, "Nothing", "Nothing"},
        {"Error", "Information1", 1, 7, 7, 0, "Error", "Information1"},
        {"Warning", "Information2", 3, 7, 15, 0, "Warning", "Information2"},
        {"Warning", "Information3", 3, 7, 15, 1, "Warning", "Information3"},
        {"Warning", "Information4", 3, 7, 15, 3, "Warning", "Information4"},
        {"Warning", "Information5", 3, 7, 15, 7, "Warning", "Information5"},
        {"Warning", "Information6", 3, 7, 15, 15, "Warning", "Information6"},
        {"Loud", "Information9", 3, 3, 3, 0, "Warning", "Warning"},   // no name: masks stay
    };
    // Empty names are not stored, so the first row checks the defaults. The last row starts from
    // the same defaults, which is why its unknown names come back as "Warning".
    for (const Case& c : cases) {
        MapStore s;
        if (*c.event)
            s.values["TDWLogWhatToEventPlatz0"] = c.event;
        if (*c.file)
            s.values["TDWLogWhatToFilePlatz0"] = c.file;
        WorkerSettings w;
        w.Read(s, 0);
        EXPECT_EQ(w.eventMask, c.eventMask) << c.event;
        EXPECT_EQ(w.fileMask, c.fileMask) << c.file;
        EXPECT_EQ(w.pop3LogMask, c.threeMasks) << c.file;
        EXPECT_EQ(w.smtpLogMask, c.threeMasks);
        EXPECT_EQ(w.webErrorMask, c.threeMasks);
        EXPECT_EQ(w.detailMask, c.detail) << c.file;
        EXPECT_EQ(w.EventLevelName(), c.eventBack);
        EXPECT_EQ(w.FileLevelName(), c.fileBack);
    }
}

TEST_F(WorkerSettingsTest, SecretsAreStoredProtectedAndOldPlainValuesStillRead)
{
    WorkerSettings w;
    // All three passwords contain " pw", the piece searched for below to show that the stored
    // value does not hold the plain text.
    w.alarmLoginPassword = "reminder pw";
    w.mapiPassword = "mapi pw";
    w.pop3Password = "pop3 pw";
    ASSERT_EQ(w.Write(store, 3), 0);
    for (const char* key : {"TDWAlarmLoginPwdPlatz3", "TDWMAPIPasswordPlatz3", "TDWPop3PasswordPlatz3"}) {
        // rfind with position 0 can match only at the very start, so this tests that the value
        // begins with the prefix.
        EXPECT_EQ(store.values[key].rfind(SecretProtection::Prefix, 0), 0u) << key;
        EXPECT_EQ(store.values[key].find(" pw"), std::string::npos) << key;
    }
    WorkerSettings back;
    // A second object does the reading, so the passwords can come only from the store.
    back.Read(store, 3);
    EXPECT_EQ(back.alarmLoginPassword, "reminder pw");
    EXPECT_EQ(back.mapiPassword, "mapi pw");
    EXPECT_EQ(back.pop3Password, "pop3 pw");

    // Values stored in plain text by an earlier version.
    store.values["TDWPop3PasswordPlatz3"] = "plain old";
    // A value without the prefix is taken as it stands, but the length limit still applies: 99 of
    // the 120 characters remain.
    store.values["TDWMAPIPasswordPlatz3"] = std::string(120, 'p');
    // back still holds the passwords of the first reading, so this also shows that a new reading
    // replaces them.
    back.Read(store, 3);
    EXPECT_EQ(back.pop3Password, "plain old");
    EXPECT_EQ(back.mapiPassword, std::string(99, 'p'));
}

TEST_F(WorkerSettingsTest, GoldenKeysAndOrderOfWorkstation3)
{
    WorkerSettings w;
    // Two calendars make three writes, entries 0 and 1 and the end marker 2; the single address
    // below makes two. Lists left empty, such as AcceptEMailsFrom, still write their marker at
    // entry 0.
    w.alarmForKals = "101\n102";
    w.ipEmailsTo = "a@x";
    ASSERT_EQ(w.Write(store, 3), 0);
    const std::vector<std::string> expected = {"TDWShowAlarmDialogPlatz3",
                                               "TDWAlarmLoginPlatz3",
                                               "TDWAlarmLoginPwdPlatz3",
                                               "TDWTrayIconPlatz3",
                                               "TDWImportMailsPlatz3",
                                               "TDWExportMailsPlatz3",
                                               "TDWImportMailsAskPlatz3",
                                               "TDWImportMailsAskOverlapPlatz3",
                                               "TDWAcceptEMailsFrom0Platz3",
                                               "TDWEntryEMailsIntoCal0Platz3",
                                               "TDWAlarmForKals0Platz3",
                                               "TDWAlarmForKals1Platz3",
                                               "TDWAlarmForKals2Platz3",
                                               "TDWAlarmsAddEmailsTo0Platz3",
                                               "TDWLogDirPlatz3",
                                               "TDWMaxLogFileSizePlatz3",
                                               "TDWMaxLogFilesPlatz3",
                                               "TDWFlushLogFileAlwaysPlatz3",
                                               "TDWLogWhatToEventPlatz3",
                                               "TDWLogWhatToFilePlatz3",
                                               "TDWStartIServerPlatz3",
                                               "TDWIServerPortPlatz3",
                                               "TDWIServerMaxClientsPlatz3",
                                               "TDWIServerContentPathPlatz3",
                                               "TDWIServerSessionTimPlatz3",
                                               "TDWIServerSslModePlatz3",
                                               "TDWIServerSslPortPlatz3",
                                               "TDWIServerCertNamePlatz3",
                                               "TDWIServerMinEStrengthPlatz3",
                                               "TDWIServerMinKStrengthPlatz3",
                                               "TDWEMailModePlatz3",
                                               "TDWMAPIUsernamePlatz3",
                                               "TDWMAPIDomainPlatz3",
                                               "TDWMAPIPasswordPlatz3",
                                               "TDWMailSenderPlatz3",
                                               "TDWSMTPServerPlatz3",
                                               "TDWPop3ServerPlatz3",
                                               "TDWPop3UsernamePlatz3",
                                               "TDWPop3PasswordPlatz3",
                                               "TDWConnectPop3SendPlatz3",
                                               "TDWSmtpAuthPlatz3",
                                               "TDWImportIpEmailsPlatz3",
                                               "TDWExportIpEmailsPlatz3",
                                               "TDWIpOwnServernamePlatz3",
                                               "TDWIpEmailsTo0Platz3",
                                               "TDWIpEmailsTo1Platz3",
                                               "TDWIpEmailsFrom0Platz3",
                                               "TDWNoPrivateIpPlatz3"};
    // Compares the whole sequence: a key that is added, dropped, renamed or moved fails here, so a
    // new setting needs its place in the list above.
    EXPECT_EQ(store.writes, expected);
    // A selection, not the full store: apart from the two lists filled above, these are the
    // defaults in their stored form, with "Ja" and "Nein" for the yes/no settings.
    const std::map<std::string, std::string> values = {
        {"TDWShowAlarmDialogPlatz3", "Ja"},
        {"TDWTrayIconPlatz3", "Ja"},
        {"TDWImportMailsPlatz3", "Nein"},
        {"TDWLogDirPlatz3", ".\\Log"},
        {"TDWMaxLogFileSizePlatz3", "1048576"},
        {"TDWMaxLogFilesPlatz3", "10"},
        {"TDWLogWhatToEventPlatz3", "Warning"},
        {"TDWLogWhatToFilePlatz3", "Warning"},
        {"TDWIServerPortPlatz3", "80"},
        {"TDWIServerMaxClientsPlatz3", "200"},
        {"TDWIServerSessionTimPlatz3", "15"},
        {"TDWIServerContentPathPlatz3", ".\\Web"},
        {"TDWIServerSslModePlatz3", "0"},
        {"TDWIServerSslPortPlatz3", "443"},
        {"TDWIServerMinEStrengthPlatz3", "128"},
        {"TDWIServerMinKStrengthPlatz3", "1024"},
        {"TDWEMailModePlatz3", "1"},
        {"TDWConnectPop3SendPlatz3", "Ja"},
        {"TDWSmtpAuthPlatz3", "Nein"},
        {"TDWNoPrivateIpPlatz3", "Ja"},
        {"TDWAlarmForKals0Platz3", "101"},
        {"TDWAlarmForKals1Platz3", "102"},
        {"TDWIpEmailsTo0Platz3", "a@x"},
    };
    for (const auto& [key, value] : values)
        EXPECT_EQ(store.values[key], value) << key;
    // Empty texts and secrets leave no row behind (an empty value removes it).
    EXPECT_EQ(store.values.count("TDWAlarmLoginPwdPlatz3"), 0u);
    // The end marker was written, as the key order shows, but has no row. count is used because
    // operator[] would insert the key and upset the comparison of the two maps below.
    EXPECT_EQ(store.values.count("TDWAlarmForKals2Platz3"), 0u);

    // Everything read back as written.
    WorkerSettings back;
    // Reading and writing again into an empty store must give the same rows, so a setting that is
    // written but not read, or read in another form, shows up if its value differs from the
    // default. The passwords are empty here, so no protected text takes part in the comparison.
    back.Read(store, 3);
    MapStore again;
    ASSERT_EQ(back.Write(again, 3), 0);
    EXPECT_EQ(again.values, store.values);
}

}   // namespace
