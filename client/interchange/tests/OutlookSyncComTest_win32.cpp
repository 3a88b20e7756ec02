// The synchronisation through COM: the stand-in's in-process server registered with regsvr32
// in the test prefix under "Outlook.Application", reached through the script engine's COM
// automation, exactly as the client reaches Outlook.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ComAutomation.h"
#include "KalDataFolder.h"
#include "OmbraTermin.h"
#include "OutlookStandInServer_win32.h"
#include "OutlookStore.h"
#include "OutlookSync.h"

namespace {

namespace fs = std::filesystem;

TEST(OutlookSyncCom, RunsThroughTheRegisteredServer)
{
    ASSERT_TRUE(RegisterStandInServer()) << StandInServerPath();
    const fs::path dir = fs::temp_directory_path() / ("tidora_outlook_com_" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir);
    KalDataFolder data;
    ASSERT_EQ(data.Open(dir.string()), "");
    const std::string store = (dir / "outlook.txt").string();
    // The server finds its store through the variable (set before it is loaded).
    SetEnvironmentVariableA("TIDORA_OUTLOOK_STORE", store.c_str());

    auto t = data.Engine().CreateTermin();
    t->SetText(String("Through COM"));
    t->SetDatum(XDatum(3, 5, 2024));
    t->SetVon(XTime(9, 0));
    t->SetBis(XTime(10, 30));
    ASSERT_EQ(data.Engine().SaveObject(t.get()), 0);

    auto run = [&] {
        OutlookSync sync(&data.Engine(), data.ImportKal(), CreateComAutomationProvider());
        sync.Options().kalId = data.ImportKal();
        sync.SetRefPrefix(OutlookSync::RefPrefix(0));
        return std::string(sync.Run().GetS());
    };
    ASSERT_EQ(run(), "");

    // What the server stored, read from its file.
    outlook::OutlookStore& own = outlook::OutlookStore::Instance();
    std::string error;
    ASSERT_EQ(own.Open(store, error), 0) << error;
    std::vector<outlook::Item> items = own.Items(outlook::CalendarFolder);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Props["Subject"].text, "Through COM");
    EXPECT_EQ(items[0].UserProperties.size(), 1u);
    own.Open("", error);

    // A second run finds both sides unchanged; a missing item is told apart by its code.
    ASSERT_EQ(run(), "");
    ASSERT_EQ(own.Open(store, error), 0) << error;
    EXPECT_EQ(own.Items(outlook::CalendarFolder), items);
    own.Open("", error);

    OutlookSync sync(nullptr, 1, CreateComAutomationProvider());
    ASSERT_STREQ(sync.OpenOutlook().GetS(), "");
    sync.RunScript("notfound:=0\ntry\no:=invoke(namespace,\"GetItemFromId\",\"00AB\",propget(calfolder,\"StoreID\"))\n"
                   "catch\nif instr(errortext(),\"8004010F\")>0 then\nnotfound:=1\nendif\nendtry\nquit\n");
    int32_t notfound = 0;
    EXPECT_EQ(sync.GetLong("notfound", notfound), 0);
    EXPECT_EQ(notfound, 1);
    sync.CloseOutlook();
    data.Close();
    std::error_code ec;   // the server, still loaded, keeps its store open
    fs::remove_all(dir, ec);
}

}   // namespace
