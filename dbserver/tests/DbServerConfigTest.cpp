// The server's configuration values, the configuration page's mapping, and the address lists.
#include "DbAddressList.h"
#include "DbServerConfig.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Checks how configuration values travel between a store of texts, the masks and numbers the
// server works with, and the strings and indexes of the configuration page. An in-memory map takes
// the place of the registry, so a test can preset texts, let Load read them and then look at what
// was written back. The address list at the end is independent of that and is tested by parsing
// one mixed list and asking it about single addresses.
class MapStore : public DbConfigStore {
public:
    std::map<std::string, std::string> values;
    bool Read(const char* name, std::string& value) override
    {
        auto it = values.find(name);
        // A missing name leaves the caller's value untouched and reports false, which is how Load
        // learns that it has to write a default.
        if (it == values.end())
            return false;
        value = it->second;
        return true;
    }
    bool Write(const char* name, const std::string& value) override
    {
        values[name] = value;
        return true;
    }
};

TEST(DbServerConfig, MissingValuesAreWrittenWithTheirDefaults)
{
    MapStore store;
    DbServerConfig c;
    c.Load(&store);
    // Indexing the map creates an empty text for a name that was not written, so a default that
    // Load left out shows as a mismatch.
    EXPECT_EQ(store.values["TrayIcon"], "Yes");
    EXPECT_EQ(store.values["LogDir"], ".\\Log");
    EXPECT_EQ(store.values["MaxLogFileSize"], "1048576");
    EXPECT_EQ(store.values["MaxLogFiles"], "10");
    EXPECT_EQ(store.values["FlushLogFileAlways"], "No");
    EXPECT_EQ(store.values["LogWhatToEvent"], "Warning");
    EXPECT_EQ(store.values["LogWhatToFile"], "Warning");
    EXPECT_EQ(store.values["Port"], "1970");
    EXPECT_EQ(store.values["MaxClients"], "1000");
    EXPECT_EQ(store.values["ListenAddress"], "127.0.0.1");
    EXPECT_EQ(store.values["AllowedClients"], "127.0.0.1");
    EXPECT_EQ(store.values["AdminClients"], "127.0.0.1");
    EXPECT_EQ(c.flushAlways, 0);
    EXPECT_EQ(c.eventMask, 3);
    EXPECT_EQ(c.fileMask, 3);
    EXPECT_EQ(c.serverLogMask, 3);
    EXPECT_EQ(c.socketLogMask, 0);
    EXPECT_EQ(c.maxClients, 1000);
}

TEST(DbServerConfig, LogValuesSetTheMasks)
{
    // The server mask covers the bits of both targets but does not fall below 3 here: Error/Error
    // gives 1 and 1, yet 3. From Information2 on the file mask stays 7 while the server mask grows
    // to 15, and from Information3 on the socket mask grows too.
    struct {
        const char* event;
        const char* file;
        int eventMask, fileMask, serverMask, socketMask, pageFile;
    } cases[] = {
        {"Nothing", "Nothing", 0, 0, 3, 0, 0},       {"Error", "Error", 1, 1, 3, 0, 1},
        {"Information", "Warning", 7, 3, 7, 0, 2},   {"Warning", "Information1", 3, 7, 7, 0, 3},
        {"Warning", "Information2", 3, 7, 15, 0, 4}, {"Warning", "Information3", 3, 7, 15, 1, 5},
        {"Warning", "Information4", 3, 7, 15, 3, 6}, {"Warning", "Information6", 3, 7, 15, 15, 8},
        {"Loud", "Everything", 3, 3, 3, 0, 2},   // unknown texts keep the values from construction
    };
    for (auto& k : cases) {
        SCOPED_TRACE(std::string(k.event) + "/" + k.file);
        MapStore store;
        store.values["LogWhatToEvent"] = k.event;
        store.values["LogWhatToFile"] = k.file;
        DbServerConfig c;
        c.Load(&store);
        EXPECT_EQ(c.eventMask, k.eventMask);
        EXPECT_EQ(c.fileMask, k.fileMask);
        EXPECT_EQ(c.serverLogMask, k.serverMask);
        EXPECT_EQ(c.socketLogMask, k.socketMask);
        EXPECT_EQ(c.ToPage().fileIndex, k.pageFile);
        // Saving writes the text it was read from (known texts only).
        if (std::string(k.event) != "Loud") {
            // Saving into a second, empty store proves that the texts come from the configuration
            // object and not from the preset values.
            MapStore saved;
            ASSERT_TRUE(c.Save(saved));
            EXPECT_EQ(saved.values["LogWhatToFile"], k.file);
            EXPECT_EQ(saved.values["LogWhatToEvent"], k.event);
        }
    }
}

TEST(DbServerConfig, PageConfirmationBoundsItsValues)
{
    DbServerConfig c;
    DbServerConfig::Page p;
    p.eventIndex = 3;
    p.fileIndex = 6;   // "Info-Level 4"
    p.folder = std::string(250, 'd');
    // 5 KB are 5120 bytes, below the minimum of 10000, so the minimum is stored.
    p.sizeKb = "5";
    p.files = "1";
    p.port = "0";
    p.maxClients = "0";
    p.flush = true;
    c.FromPage(p);
    EXPECT_EQ(c.eventMask, 7);
    EXPECT_EQ(c.fileMask, 7);
    EXPECT_EQ(c.serverLogMask, 15);
    EXPECT_EQ(c.socketLogMask, 3);
    EXPECT_EQ(c.logDir.size(), 199u);
    EXPECT_EQ(c.maxLogFileSize, 10000);
    EXPECT_EQ(c.maxLogFiles, 2);
    EXPECT_EQ(c.port, 1970);
    EXPECT_EQ(c.maxClients, 200);   // not the registry's default of 1000
    EXPECT_EQ(c.flushAlways, 1);
    EXPECT_EQ(c.ToPage().fileIndex, 6);
    EXPECT_EQ(c.ToPage().sizeKb, "9");   // bytes / 1024, toward zero
}

TEST(DbAddressList, EntriesAndMatches)
{
    // Comma, semicolon and blank all separate entries.
    DbAddressList list("127.0.0.1, 10.0.0.0/8;192.168.1.0/24 ::1 bogus/99");
    struct {
        const char* address;
        bool in;
    } cases[] = {{"127.0.0.1", true}, {"127.0.0.2", false},   {"10.200.3.4", true},
                 {"11.0.0.1", false}, {"192.168.1.77", true}, {"192.168.2.1", false},
                 {"::1", true},       {"::2", false},         {"::ffff:10.1.2.3", true},
                 {"", false}};
    for (auto& c : cases)
        EXPECT_EQ(list.Contains(c.address), c.in) << c.address;
    // An entry that cannot be parsed is kept for reporting and does not spoil its neighbours.
    EXPECT_EQ(list.GetRejected(), std::vector<std::string>{"bogus/99"});
    EXPECT_FALSE(DbAddressList("").Contains("127.0.0.1"));
    EXPECT_TRUE(DbAddressList("*").Contains("203.0.113.9"));
}

}   // namespace
