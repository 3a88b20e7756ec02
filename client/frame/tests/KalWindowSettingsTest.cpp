// The calendar window's display settings: the key scheme, the read rules, the write-back and
// the layout of its splitter bars and pane slots.
#include "KalWindowLayout.h"
#include "KalWindowSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct Store {
    std::map<std::string, std::string> values;
    std::vector<std::string> written;
    // The returned function holds a pointer to this Store, so the Store has to outlive it and stay
    // where it is.
    KalWindowSettings::Getter Getter()
    {
        return [this](const std::string& name) {
            // A lookup with find adds no entry for a name that is absent. Absent names and stored
            // empty values both read as an empty string.
            auto it = values.find(name);
            return it == values.end() ? std::string() : it->second;
        };
    }
    KalWindowSettings::Setter Setter()
    {
        return [this](const std::string& name, const std::string& value) {
            values[name] = value;
            written.push_back(name);
        };
    }
};

// Sets the workstation key only; perUser keeps its initial value, with which names end in "Platz"
// and the key.
KalSettingEnding Platz(int key)
{
    KalSettingEnding e;
    e.platzKey = key;
    return e;
}

TEST(KalWindowSettings, EndingFollowsSavePerUser)
{
    KalSettingEnding e = Platz(5);
    EXPECT_EQ(e.Name("TagShowWied"), "TagShowWiedPlatz5");
    // AlarmText leaves out the word for a workstation: key 5 gives "5" and so PlatzAlarmEMail5,
    // not PlatzAlarmEMailPlatz5. Per user it gives the whole "User104".
    EXPECT_EQ("PlatzAlarmEMail" + e.AlarmText(), "PlatzAlarmEMail5");
    // platzKey is still 5 from here on, so the next checks also show that the login id wins over
    // it.
    e.perUser = true;
    e.loginId = 104;
    EXPECT_EQ(e.Name("TagShowWied"), "TagShowWiedUser104");
    EXPECT_EQ("PlatzAlarmErledigt" + e.AlarmText(), "PlatzAlarmErledigtUser104");
    EXPECT_EQ(e.Text(), "User104");
}

TEST(KalWindowSettings, EmptyStoreGivesTheDefaults)
{
    Store store;
    KalWindowSettings s;
    s.ReadLayout(store.Getter(), Platz(1));
    s.ReadOptions(store.Getter(), Platz(1));
    s.ReadReminder(store.Getter(), Platz(1));
    EXPECT_DOUBLE_EQ(s.horizontalFraction, 0.75);
    EXPECT_DOUBLE_EQ(s.verticalFraction, 0.5);
    EXPECT_FALSE(s.placement.maximized);
    EXPECT_EQ(s.placement.right, 600);
    EXPECT_EQ(s.placement.bottom, 300);
    EXPECT_EQ(s.displayMode, 0);
    EXPECT_EQ(s.horizontal, 1);
    EXPECT_EQ(s.checkOverlapDays, 365);
    EXPECT_EQ(s.Option("TagEntrySize"), 20);
    EXPECT_EQ(s.Option("WochEntrySize"), 14);
    EXPECT_EQ(s.Option("WochAnsichtZeile1"), 1);
    EXPECT_EQ(s.Option("VollAufSpalten"), 3);
    EXPECT_EQ(s.Option("SyncCreateTidora"), 1);
    // The interval for 0 follows TagAktualisierenSek: 60 with nothing stored, 15 in ReadRules,
    // where that name holds 15.
    EXPECT_EQ(s.RefreshInterval(0), 60);
    EXPECT_FALSE(s.syncFrom.IsValid());
    // An unknown name answers -1, which keeps it apart from an option whose value is 0.
    EXPECT_EQ(s.Option("NoSuchOption"), -1);
}

TEST(KalWindowSettings, ReadRules)
{
    struct Case {
        const char* name;
        const char* value;
        const char* option;   // null: checked below by hand
        int32_t expected;
    };
    // Numbers are held to a range: 0 columns become 1 and 25 rows become 20. WochAnsichtZeile1 is
    // stored inverted, so "Ja" reads as 0. The ErledigtDisplay options are stored as words, with
    // "Grau" as 1 and "NurHaken" as 3.
    const Case cases[] = {
        {"TagShowWiedPlatz5", "Nein", "TagShowWied", 0},
        {"TagSicherheitMausPlatz5", "Ja", "TagSicherheitMaus", 1},
        {"TagEntrySizePlatz5", "33", "TagEntrySize", 33},
        {"VollAufSpaltenPlatz5", "0", "VollAufSpalten", 1},
        {"VollAufZeilenPlatz5", "25", "VollAufZeilen", 20},
        {"WochAnsichtZeile1Platz5", "Ja", "WochAnsichtZeile1", 0},
        {"TagErledigtDisplayPlatz5", "NurHaken", "TagErledigtDisplay", 0},   // no tick for the day view
        {"AufErledigtDisplayPlatz5", "NurHaken", "AufErledigtDisplay", 3},
        {"WochErledigtDisplayPlatz5", "Grau", "WochErledigtDisplay", 1},
        {"TagAktualisierenSekPlatz5", "15", "TagAktualisierenSek", 15},
    };
    Store store;
    // All rows go into one store and are read in one pass, so each row needs a stored name of its
    // own.
    for (const Case& c : cases)
        store.values[c.name] = c.value;
    store.values["StartAnsichtPlatz5"] = "2";   // the empty view is never a start mode
    // Leading blanks are skipped. The four numbers are left, top, right and bottom, so 810 and 620
    // are edges, not a width and a height.
    store.values["KalPosPlatz5"] = "  MAX 10 20 810 620";
    // Day, month, year with leading zeros, ten characters in all; the next value has only eight.
    store.values["SyncVonPlatz5"] = "05.03.2004";
    store.values["SyncBisPlatz5"] = "5.3.2004";
    store.values["SepHorPlatz5"] = "0.333333";
    // The ending alone, with no option name in front, is the key for the reminder's calendar.
    store.values["Platz5"] = "104";
    store.values["PlatzAlarmEMail5"] = "Ja";
    KalWindowSettings s;
    s.ReadLayout(store.Getter(), Platz(5));
    s.ReadOptions(store.Getter(), Platz(5));
    s.ReadReminder(store.Getter(), Platz(5));
    for (const Case& c : cases)
        EXPECT_EQ(s.Option(c.option), c.expected) << c.name;
    EXPECT_EQ(s.RefreshInterval(0), 15);
    EXPECT_EQ(s.displayMode, 0);
    EXPECT_TRUE(s.placement.maximized);
    EXPECT_EQ(s.placement.left, 10);
    EXPECT_EQ(s.placement.top, 20);
    EXPECT_EQ(s.placement.right, 810);
    EXPECT_EQ(s.placement.bottom, 620);
    EXPECT_EQ(s.syncFrom.GetValue(), XDatum(5, 3, 2004).GetValue());
    EXPECT_FALSE(s.syncTo.IsValid());   // shorter than ten characters: left as it was
    EXPECT_DOUBLE_EQ(s.horizontalFraction, 0.333333);
    EXPECT_EQ(s.reminderKal, 104);
    EXPECT_EQ(s.reminderMail, 1);
    EXPECT_EQ(s.reminderDone, 0);
}

TEST(KalWindowSettings, PlacementWords)
{
    KalPlacement p;
    EXPECT_TRUE(KalSettingValue::ReadPlacement("norm 1 2", p));
    EXPECT_FALSE(p.maximized);
    EXPECT_EQ(p.left, 1);
    EXPECT_EQ(p.top, 2);
    EXPECT_EQ(p.right, 0);   // a missing number reads 0
    EXPECT_EQ(p.bottom, 0);
    EXPECT_FALSE(KalSettingValue::ReadPlacement("", p));
    // The failed read of the empty text has left p as it was, so the numbers of the first read
    // come out again. The word is written in capitals although "norm" was accepted on reading.
    EXPECT_EQ(KalSettingValue::Placement(p), "NORM 1 2 0 0");
}

TEST(KalWindowSettings, WriteBackReadsBackTheSame)
{
    KalWindowSettings s;
    // The values set here differ from the defaults (0.6125 against 0.75, mode 3 against 0,
    // horizontal 0 against 1), so a setting lost on the way would show up in the read-back.
    s.horizontalFraction = 0.6125;
    s.displayMode = 3;
    s.horizontal = 0;
    s.startSearches[2] = 1;
    s.placement = {true, 10, 20, 810, 620};
    s.syncFrom = XDatum(1, 2, 2027);
    s.SetOption("WochAnsichtZeile1", 0);
    s.SetOption("AufErledigtDisplay", 3);
    s.SetOption("TagErledigtDisplay", 7);   // no word: not written
    s.SetOption("DayTabShowMode", 4);
    Store store;
    KalSettingEnding e;
    e.perUser = true;
    e.loginId = 7;
    // Both writers append to the same list, so the order checks below depend on the layout being
    // written before the options.
    s.WriteLayout(store.Setter(), e);
    s.WriteOptions(store.Setter(), e);
    EXPECT_EQ(store.values["KalPosUser7"], "MAX 10 20 810 620");
    // The inverted option again: 0 is written as "Ja" and comes back as 0 below.
    EXPECT_EQ(store.values["WochAnsichtZeile1User7"], "Ja");
    EXPECT_EQ(store.values["AufErledigtDisplayUser7"], "NurHaken");
    EXPECT_EQ(store.values["SyncVonUser7"], "01.02.2027");
    EXPECT_EQ(store.values["SyncBisUser7"], "");
    // Fractions are stored with six decimals. 0.6125 survives that unchanged, but 1/3 would come
    // back as 0.333333.
    EXPECT_EQ(store.values["SepHorUser7"], "0.612500");
    EXPECT_EQ(store.values.count("TagErledigtDisplayUser7"), 0u);
    // The close order: the checks first, the placement after the display mode, the month
    // navigator's marks last.
    ASSERT_FALSE(store.written.empty());
    EXPECT_EQ(store.written.front(), "CheckOverlapUser7");
    // Index 10 is the eleventh write; a setting added ahead of the placement moves it.
    EXPECT_EQ(store.written[10], "KalPosUser7");
    EXPECT_EQ(store.written.back(), "DayTabShowModeUser7");
    // This holds because the reminder is not written here: its names start with "Platz" even when
    // saving per user.
    for (const std::string& name : store.written)
        EXPECT_EQ(name.find("Platz"), std::string::npos) << name;

    // A fresh object, so what it holds can come only from the store or the defaults.
    KalWindowSettings back;
    back.ReadLayout(store.Getter(), e);
    back.ReadOptions(store.Getter(), e);
    EXPECT_DOUBLE_EQ(back.horizontalFraction, 0.6125);
    EXPECT_EQ(back.displayMode, 3);
    EXPECT_EQ(back.horizontal, 0);
    EXPECT_EQ(back.startSearches[2], 1);
    EXPECT_TRUE(back.placement.maximized);
    EXPECT_EQ(back.syncFrom.GetValue(), s.syncFrom.GetValue());
    EXPECT_EQ(back.Option("WochAnsichtZeile1"), 0);
    EXPECT_EQ(back.Option("AufErledigtDisplay"), 3);
    EXPECT_EQ(back.Option("DayTabShowMode"), 4);
    EXPECT_EQ(back.Option("TagErledigtDisplay"), 0);
}

TEST(KalWindowLayout, SplittersAndSlots)
{
    // 800 x 600, fractions 0.75 / 0.5: x = 600, y = 300.
    KalWindowLayout h = KalWindowLayout::Compute(800, 600, 0.75, 0.5, true, 0);
    // Rectangles are x, y, width, height, and bars are 3 thick. The first bar starts at the split
    // position 600, whereas the second ends at its own: 300 - 3 = 297. The navigator begins 2
    // beyond the first bar, at 605, which leaves 800 - 605 = 195.
    EXPECT_EQ(h.firstBar, (KalRect{600, 0, 3, 600}));
    EXPECT_EQ(h.secondBar, (KalRect{603, 297, 197, 3}));
    EXPECT_EQ(h.monthNavigator, (KalRect{605, 0, 195, 297}));
    EXPECT_EQ(h.taskPane, (KalRect{605, 302, 195, 299}));
    EXPECT_EQ(h.view, (KalRect{0, 0, 600, 600}));
    KalWindowLayout full = KalWindowLayout::Compute(800, 600, 0.75, 0.5, true, 3);
    // With mode 3 the navigator takes the full height of 600 instead of stopping at 297.
    EXPECT_EQ(full.monthNavigator, (KalRect{605, 0, 195, 600}));
    KalWindowLayout v = KalWindowLayout::Compute(800, 600, 0.75, 0.5, false, 0);
    // In the vertical arrangement the second bar crosses the whole width and the first one divides
    // only the part below it, from 300 down. The view lies above, 297 high.
    EXPECT_EQ(v.firstBar, (KalRect{600, 300, 3, 300}));
    EXPECT_EQ(v.secondBar, (KalRect{0, 297, 800, 3}));
    EXPECT_EQ(v.monthNavigator, (KalRect{0, 302, 600, 298}));
    EXPECT_EQ(v.view, (KalRect{0, 0, 800, 297}));
    // A fraction of 1 keeps the bar inside the window.
    int x = 0, y = 0;
    KalWindowLayout::SplitPositions(100, 50, 1.0, 1.0, x, y);
    // The limit is the window's size less the bar's thickness: 100 - 3 = 97, and 50 - 3 = 47 for
    // the other bar.
    EXPECT_EQ(x, 97);
    EXPECT_EQ(y, 47);
}

}   // namespace

TEST(KalWindowLayout, SplitterHitTestingAndDraggedFractions)
{
    // 800 x 600 at 0.75 / 0.5: x = 600, y = 300; the first bar 600..603, the second 297..300.
    struct Case {
        bool horizontal;
        int mode, mx, my;
        KalWindowLayout::Bar bar;
    };
    // The far edge counts as a hit: 603 still belongs to the first bar and 300 to the second,
    // though a bar 3 thick covers only 600 to 602 and 297 to 299. One pixel before the bar, 599 or
    // 296, misses. Mode 3 hides a different bar in each arrangement: the second when horizontal,
    // the first when vertical.
    const Case cases[] = {
        {true, 0, 600, 10, KalWindowLayout::kFirstBar},
        {true, 0, 603, 590, KalWindowLayout::kFirstBar},
        {true, 0, 604, 297, KalWindowLayout::kSecondBar},
        {true, 0, 790, 300, KalWindowLayout::kSecondBar},
        {true, 0, 599, 298, KalWindowLayout::kNoBar},
        {true, 0, 700, 296, KalWindowLayout::kNoBar},
        // Task view with the horizontal arrangement: the second bar is hidden.
        {true, 3, 700, 298, KalWindowLayout::kNoBar},
        {true, 3, 601, 5, KalWindowLayout::kFirstBar},
        // Vertical: the second bar runs the whole width, left of the first bar too.
        {false, 0, 10, 298, KalWindowLayout::kSecondBar},
        {false, 0, 602, 450, KalWindowLayout::kFirstBar},
        {false, 3, 602, 450, KalWindowLayout::kNoBar},
        {false, 3, 10, 298, KalWindowLayout::kSecondBar},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KalWindowLayout::HitTest(800, 600, 0.75, 0.5, c.horizontal, c.mode, c.mx, c.my), c.bar)
            << c.horizontal << " " << c.mode << " " << c.mx << "," << c.my;

    // The first bar's fraction is measured from the left edge: 200 / 800.
    EXPECT_DOUBLE_EQ(KalWindowLayout::DraggedFraction(KalWindowLayout::kFirstBar, 800, 600, 200, 0), 0.25);
    // The second bar's is measured from the bottom edge: (600 - 450) / 600 = 0.25, so dragging
    // down makes it smaller.
    EXPECT_DOUBLE_EQ(KalWindowLayout::DraggedFraction(KalWindowLayout::kSecondBar, 800, 600, 0, 450), 0.25);
    // Exact, not rounded: 1/3 stays 1/3.
    EXPECT_DOUBLE_EQ(KalWindowLayout::DraggedFraction(KalWindowLayout::kFirstBar, 900, 600, 300, 0), 1.0 / 3);
    // Beyond the bottom edge: negative, kept as 0; beyond the right edge: above 1, kept.
    EXPECT_EQ(KalWindowLayout::DraggedFraction(KalWindowLayout::kSecondBar, 800, 600, 0, 700), 0.0);
    EXPECT_DOUBLE_EQ(KalWindowLayout::DraggedFraction(KalWindowLayout::kFirstBar, 800, 600, 1000, 0), 1.25);
    // A width of 0 gives 0 rather than a division by zero.
    EXPECT_EQ(KalWindowLayout::DraggedFraction(KalWindowLayout::kFirstBar, 0, 600, 10, 0), 0.0);
}
