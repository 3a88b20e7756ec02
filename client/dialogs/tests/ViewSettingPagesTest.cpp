// The display properties pages' rules over a table of controls: bounds, the minutes list, the
// start minute, the radio groups and the values no control may lose.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "KalWindowSettings.h"
#include "ViewSettingPages.h"

namespace {

// Stands in for a real page with plain maps. An id never set reads as unticked, empty or 0, and
// for a minutes list 0 is the first entry, so a page has to be loaded before it is applied.
class TableControls : public ViewPageControls {
public:
    std::map<int, bool> ticked;
    std::map<int, std::string> text;
    // -1 means that no entry is selected.
    std::map<int, int> minutes;   // selection of a minutes list
    std::map<int, int32_t> time;

    bool Ticked(int id) override { return ticked[id]; }
    void SetTicked(int id, bool on) override { ticked[id] = on; }
    std::string Text(int id) override { return text[id]; }
    void SetText(int id, const std::string& t) override { text[id] = t; }
    void SetMinutesList(int id, int selected) override { minutes[id] = selected; }
    int MinutesSelection(int id) override { return minutes[id]; }
    // Minutes since midnight, so 7:30 is 450.
    void SetTimeMinutes(int id, int32_t m) override { time[id] = m; }
    int32_t TimeMinutes(int id) override { return time[id]; }
};

// An unknown id answers the first page, so that there is always something to refer to.
const ViewPage& Page(int templateId)
{
    for (const ViewPage& page : kViewPages)
        if (page.templateId == templateId)
            return page;
    return kViewPages[0];
}

class ViewSettingPagesTest : public ::testing::Test {
protected:
    // Both functions work on the fixture's settings directly, so a value set by a test is seen by
    // the next load and an applied one by the next Option.
    ViewSettingAccess Access()
    {
        return {[this](const char* key) { return settings.Option(key); },
                [this](const char* key, int32_t value) { settings.SetOption(key, value); }};
    }
    // Loads the page, lets edit change its controls, applies it.
    template <class Edit>
    void Apply(int templateId, Edit edit)
    {
        // Fresh controls for each call. Loading first gives the controls that edit leaves alone
        // their present values, so applying them writes those values back.
        TableControls controls;
        LoadViewPage(Page(templateId), controls, Access());
        edit(controls);
        ApplyViewPage(Page(templateId), controls, Access());
    }
    KalWindowSettings settings;
};

}   // namespace

TEST_F(ViewSettingPagesTest, EveryPageKeyIsAWindowSetting)
{
    for (const ViewPage& page : kViewPages)
        for (int i = 0; i < page.count; ++i)
            EXPECT_NE(settings.Option(page.controls[i].key), -1) << page.controls[i].key;
}

TEST_F(ViewSettingPagesTest, NumbersAreRaisedOrLoweredToTheirBounds)
{
    const struct {
        int page, id;
        const char* typed;
        const char* key;
        int32_t stored;
    } cases[] = {
        {112, 102, "3", "TagEntrySize", 8},          {113, 102, "3", "WochEntrySize", 4},
        {113, 103, "0", "WochEreignisZeilen", 1},    {115, 102, "25", "VollAufSpalten", 20},
        {115, 103, "-2", "VollAufZeilen", 1},        {115, 1082, "3", "AufFontHeight", 4},
        {112, 102, "30px", "TagEntrySize", 30},      {112, 101, "abc", "TagAktualisierenSek", 0},
        {112, 101, "-5", "TagAktualisierenSek", -5}, {113, 101, "99999999999", "WochAktualisierenSek", INT32_MAX},
    };
    // All cases share one settings object; TagEntrySize goes to 8 first and to 30 later, each
    // checked right after its own apply.
    for (const auto& c : cases) {
        Apply(c.page, [&](TableControls& controls) { controls.text[c.id] = c.typed; });
        EXPECT_EQ(settings.Option(c.key), c.stored) << c.key << " " << c.typed;
    }
}

TEST_F(ViewSettingPagesTest, AMinutesValueOutsideTheListIsKeptUntilAnEntryIsChosen)
{
    settings.SetOption("TagEintragMinuten", 45);
    TableControls controls;
    LoadViewPage(Page(112), controls, Access());
    EXPECT_EQ(controls.minutes[1060], -1);
    // Applying with no selection must leave 45 alone instead of storing some entry of the list.
    ApplyViewPage(Page(112), controls, Access());
    EXPECT_EQ(settings.Option("TagEintragMinuten"), 45);
    controls.minutes[1060] = 7;   // "2 hours"
    ApplyViewPage(Page(112), controls, Access());
    EXPECT_EQ(settings.Option("TagEintragMinuten"), 120);
    settings.SetOption("WochEintragMinuten", 15);
    // The same controls are used again. Both pages have a list 1060, so loading must overwrite the
    // selection 7 left there; 15 minutes is entry 3.
    LoadViewPage(Page(113), controls, Access());
    EXPECT_EQ(controls.minutes[1060], 3);
}

TEST_F(ViewSettingPagesTest, StartMinuteLinesAndRadioGroups)
{
    Apply(112, [](TableControls& c) { c.time[1085] = 7 * 60 + 30; });
    EXPECT_EQ(settings.Option("TagStartAt"), 450);

    // Two lines in the week view: "Nein" under "WochAnsichtZeile1".
    Apply(113, [](TableControls& c) {
        // These controls do not clear each other as real radio buttons do, so the test unticks the
        // old one by hand.
        c.ticked[1011] = false;
        c.ticked[1012] = true;
    });
    std::map<std::string, std::string> written;
    KalSettingEnding ending;
    // The key becomes the ending of the written name, here "Platz5".
    ending.platzKey = 5;
    settings.WriteOptions([&](const std::string& n, const std::string& v) { written[n] = v; }, ending);
    EXPECT_EQ(written["WochAnsichtZeile1Platz5"], "Nein");

    Apply(115, [](TableControls& c) {
        for (int id : {1003, 1004, 1005})
            c.ticked[id] = false;
        c.ticked[1006] = true;
    });
    // The fourth button of the group, 1006, stands for the value 3, so the values count from 0.
    EXPECT_EQ(settings.Option("AufErledigtDisplay"), 3);

    // Month navigator: a stored 0 shows the first button; above 3 none, kept while none is checked.
    settings.SetOption("DayTabShowMode", 0);
    TableControls controls;
    LoadViewPage(Page(146), controls, Access());
    EXPECT_TRUE(controls.ticked[1011]);
    settings.SetOption("DayTabShowMode", 7);
    LoadViewPage(Page(146), controls, Access());
    EXPECT_FALSE(controls.ticked[1011] || controls.ticked[1014] || controls.ticked[1116]);
    ApplyViewPage(Page(146), controls, Access());
    EXPECT_EQ(settings.Option("DayTabShowMode"), 7);
    controls.ticked[1116] = true;
    ApplyViewPage(Page(146), controls, Access());
    // This group counts differently: its third button gives 3, not 2.
    EXPECT_EQ(settings.Option("DayTabShowMode"), 3);
}

TEST_F(ViewSettingPagesTest, LoadingAndApplyingUntouchedPagesChangesNothing)
{
    // Values chosen by the test go in first, so that a page writing fixed defaults would be
    // noticed. The comparison takes in all written options, including those on no page.
    settings.SetOption("TagShowMnr", 0);
    settings.SetOption("TagShowPrivat", 0);
    settings.SetOption("WochEntrySize", 22);
    std::map<std::string, std::string> before, after;
    KalSettingEnding ending;
    settings.WriteOptions([&](const std::string& n, const std::string& v) { before[n] = v; }, ending);
    for (const ViewPage& page : kViewPages) {
        TableControls controls;
        LoadViewPage(page, controls, Access());
        ApplyViewPage(page, controls, Access());
    }
    settings.WriteOptions([&](const std::string& n, const std::string& v) { after[n] = v; }, ending);
    EXPECT_EQ(before, after);
}
