// The Outlook synchronisation's engine and recurrence transfer, run through the real script
// engine against our Outlook stand-in (native automation shell).
#include <gtest/gtest.h>

#include <memory>

#include "Automation.h"
#include "EvalContextFunc.h"
#include "KalObjectLine.h"
#include "OmbraKalender.h"
#include "OmbraTermin.h"
#include "OmbraWiederkehrend.h"
#include "OutlookAutomation.h"
#include "OutlookScripts.h"
#include "OutlookStore.h"
#include "OutlookSync.h"

namespace {

using outlook::Item;
using outlook::OutlookFaults;
using outlook::OutlookStore;

// Counts initcom and closecom around the stand-in's provider.
class CountingProvider : public AutomationProvider {
public:
    int Initialize(std::string&) override
    {
        ++open;
        return 0;
    }
    void Uninitialize() override { ++closed; }
    int CreateInstance(const std::string& progId, std::shared_ptr<AutomationObject>& object,
                       std::string& error) override
    {
        return inner->CreateInstance(progId, object, error);
    }
    std::shared_ptr<AutomationProvider> inner = outlook::CreateOutlookAutomationProvider();
    int open = 0;
    int closed = 0;
};

// Each test gets a store opened afresh, a fixed clock and a new engine. Opening Outlook is left to
// the test, since the open count is itself under test.
class OutlookSyncEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        OutlookFaults::Clear();
        std::string error;
        // The clock is set after the store is opened. 45000.5 is an OLE date, days since 30
        // December 1899, so it stands for noon on 15 March 2023.
        OutlookStore::Instance().Open("", error);
        OutlookStore::Instance().SetClock(45000.5, 1);
        provider = std::make_shared<CountingProvider>();
        sync = std::make_unique<OutlookSync>(nullptr, 1, provider);
    }
    void TearDown() override { OutlookFaults::Clear(); }

    // A new saved appointment in the script variable object.
    void NewItem()
    {
        // Needs OpenOutlook first, because the script reads calfolder. The variable error stays 1
        // until the last assignment, so a 0 shows that the script ran through to Save. A failed
        // ASSERT here leaves only this helper, and the calling test goes on.
        sync->RunScript("error:=1\nobject:=invoke(propget(calfolder,\"Items\"),\"Add\")\ncall "
                        "invoke,object,\"Save\"\nerror:=0\nquit\n");
        int32_t e = 1;
        ASSERT_EQ(sync->GetLong("error", e), 0);
        ASSERT_EQ(e, 0);
    }
    // Reads from the store and not from the script's object, so it shows only what has been saved.
    // The index follows the order in which the test created its items. If nothing is found, the
    // test is marked as failed and a default item comes back.
    Item Stored(int index = 0)
    {
        Item item;
        EXPECT_TRUE(OutlookStore::Instance().ItemAt(outlook::CalendarFolder, static_cast<size_t>(index), item));
        return item;
    }

    // Shared with the engine, so the test can still read the counters after sync has been
    // destroyed.
    std::shared_ptr<CountingProvider> provider;
    std::unique_ptr<OutlookSync> sync;
};

TEST_F(OutlookSyncEngine, OpenCountPrefixLogAndTexts)
{
    // The index counts from 0 and the number in the prefix from 1, so 3 gives P4P.
    EXPECT_STREQ(OutlookSync::RefPrefix(0).GetS(), "P1P");
    EXPECT_STREQ(OutlookSync::RefPrefix(3).GetS(), "P4P");

    EXPECT_STREQ(sync->OpenOutlook().GetS(), "");
    EXPECT_STREQ(sync->OpenOutlook().GetS(), "");
    EXPECT_EQ(sync->GetOpenCount(), 2);
    sync->CloseOutlook();
    EXPECT_EQ(sync->GetOpenCount(), 1);
    EXPECT_EQ(provider->closed, 0) << "one close of two opens leaves Outlook open";
    // The count is back at 2 here. The destructor must release both opens, yet Uninitialize may
    // run only once.
    sync->OpenOutlook();
    sync.reset();
    EXPECT_EQ(provider->closed, 1) << "the destructor closes Outlook";

    // A default folder that cannot be reached: 483, the count stays 0.
    sync = std::make_unique<OutlookSync>(nullptr, 1, provider);
    // The fault has to be set before OpenOutlook. The scripts in the rest of this test use no
    // Outlook object, so they run although the open failed.
    OutlookFaults::FailCall("GetDefaultFolder", 2);
    EXPECT_STREQ(sync->OpenOutlook().GetS(), "Couldn't initialize outlook!");
    EXPECT_EQ(sync->GetOpenCount(), 0);

    // Both string types go to the same log. The line break stands between entries, with none after
    // the last.
    sync->AddLog(std::string("one"));
    sync->AddLog(String("two"));
    EXPECT_EQ(sync->GetLog(), "one\r\ntwo");

    // A procedure text that defines nothing: 482 logged, the call goes ahead.
    sync->CallProcedure("NotDefinedHere", "x:=1\nquit\n");
    EXPECT_NE(sync->GetLog().find("Couldn't call an internal procedure!"), std::string::npos);

    // The script text grows as needed: a text far beyond 2048 characters runs whole.
    std::string longText;
    // The loop writes 60 + 720 + 3000 = 3780 characters. A text cut at 2048 would end inside the
    // line for v226, so v399 can only be set if the whole text ran.
    for (int i = 0; i < 400; ++i)
        longText += "v" + std::to_string(i) + ":=" + std::to_string(i) + "\n";
    sync->RunScript(longText + "quit\n");
    int32_t v = 0;
    EXPECT_EQ(sync->GetLong("v399", v), 0);
    EXPECT_EQ(v, 399);

    // Entry ids are pasted between quotes into script text, as the GetItemFromId script below
    // does. A quote inside an id, as in 00"+x, would end the string early and turn the rest into
    // script.
    EXPECT_TRUE(IsPlainEntryId("0000000051A2B3C4D5E6F708192A3B4C0000000000000001"));
    for (const char* bad : {"", "00\"+x", "00 11", "ABCDEFG"})
        EXPECT_FALSE(IsPlainEntryId(bad)) << bad;
}

TEST_F(OutlookSyncEngine, DateTexts)
{
    // The text must have exactly 19 characters, so seconds of one or three digits fail, as do
    // wrong separators and impossible dates or hours. Outlook uses 1 January 4501 for "no date",
    // and a later day of that year is refused too.
    struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"03.05.2024 09:00:00", true},  {"31.12.3999 23:59:59", true},  {"31.12.4501 00:00:00", false},
        {"01.01.4501 00:00:00", false}, {"03.05.2024 09:00:0", false},  {"03.05.2024 09:00:000", false},
        {"31.02.2024 00:00:00", false}, {"03-05-2024 09:00:00", false}, {"03.05.2024 25:00:00", false},
    };
    ASSERT_STREQ(sync->OpenOutlook().GetS(), "");
    // The text OleDateText writes, as Outlook takes it back: the engine's 19 characters.
    auto asOutlookReads = [&](const String& text) {
        // The text travels in a variable, so it needs no quoting in the script. Outlook parses it
        // on writing Start, and reading Start back shows which moment it understood. The item is
        // never saved, so the calendar stays empty.
        sync->SetText("datetext", text.GetS());
        sync->RunScript("o:=invoke(propget(calfolder,\"Items\"),\"Add\")\ncall propset,o,\"Start\",datetext\n"
                        "back:=propget(o,\"Start\")\nquit\n");
        std::string back;
        sync->GetText("back", back);
        return back;
    };
    for (const auto& c : cases) {
        sync->SetText("lastmodified", c.text);
        XDateTime d = sync->GetDateVariable("lastmodified");
        EXPECT_EQ(d.IsValid() != 0, c.valid) << c.text;
        if (c.valid) {
            // Full circle: text to XDateTime, to OleDateText, through Outlook and back to the same
            // text.
            EXPECT_EQ(asOutlookReads(OleDateText(d, 0)), c.text);
        }
    }
    EXPECT_FALSE(sync->GetDateVariable("nosuchvariable").IsValid());
    // A variable that exists but holds a number gives an invalid date, just like a missing one.
    sync->RunScript("n:=5\nquit\n");
    EXPECT_FALSE(sync->GetDateVariable("n").IsValid());

    // The end of the day is a special XTime value. It must come out as the last second of the same
    // day, not as midnight of the next.
    XDateTime endOfDay(XDatum(3, 5, 2024), XTime());
    endOfDay.SetTime([] {
        XTime t;
        t.SetValue(XTime::EndOfDay);
        return t;
    }());
    EXPECT_EQ(asOutlookReads(OleDateText(endOfDay, 0)), "03.05.2024 23:59:59");
    // With 1 as second argument the year 1901 becomes 1601, while day and month stay.
    EXPECT_EQ(asOutlookReads(OleDateText(XDateTime(XDatum(3, 1, 1901), XTime(0, 0, 0)), 1)), "03.01.1601 00:00:00");
#ifndef _WIN32
    // The raw text is compared only outside Windows; elsewhere in this test it is judged by how
    // Outlook reads it.
    EXPECT_STREQ(OleDateText(endOfDay, 0).GetS(), "03.05.2024 23:59:59");
#endif
}

TEST_F(OutlookSyncEngine, SaveErrorLines)
{
    OmbraTermin object;
    object.SetText(String("Board meeting"));
    object.SetDatum(XDatum(3, 5, 2024));
    object.SetVon(XTime(9, 0));
    object.SetBis(XTime(10, 0));
    // Only the codes are filled in, so the expected lines end after their labels. Four codes go in
    // but three error lines come out: one of the codes adds no line.
    std::vector<KalSaveProblem> problems(4);
    problems[0].code = 1;
    problems[1].code = 5;
    problems[2].code = 6;
    problems[3].code = 9;
    sync->ReportSaveErrors(KalObjectTermin, &object, 0, problems);
    // The head names the object twice, first with ObjectLine's last argument 1 and then with 0,
    // each on its own line.
    std::string expected = std::string("Errors occured during saving the following object:\r\n ") +
                           ObjectLine(KalObjectTermin, &object, 1).GetS() + "\r\n " +
                           ObjectLine(KalObjectTermin, &object, 0).GetS() +
                           "\r\nErrors:\r\n Not enough rights for the following calendar:  \r\n"
                           " No rights on private objects for calendar: \r\n Couldn't sent mail for object to: ";
    EXPECT_EQ(sync->GetLog(), expected);
    // A second engine has its own empty log. An empty problem list must leave it empty, without
    // even the heading.
    OutlookSync other(nullptr, 1, provider);
    other.ReportSaveErrors(KalObjectTermin, &object, 1, {});
    EXPECT_EQ(other.GetLog(), "");
    problems.resize(1);
    problems[0].code = 3;
    other.ReportSaveErrors(KalObjectTermin, &object, 1, problems);
    // 54 is the length of the heading: 52 characters plus CR and LF. The third argument 1 chose
    // "deleting" where 0 gave "saving".
    EXPECT_EQ(other.GetLog().substr(0, 54), "Errors occured during deleting the following object:\r\n");
    EXPECT_NE(other.GetLog().find("\r\n Not enough rights."), std::string::npos);
}

// One series in both notations: kind, p0 to p2, end and count are ours, the last six fields are
// the pattern expected in Outlook.
struct SerieCase {
    const char* name;
    int kind, p0, p1, p2;
    XDatum end;
    int count;
    // What Outlook holds.
    int type, interval, mask, dayOfMonth, instance, month;
};

TEST_F(OutlookSyncEngine, RecurrenceRoundTrips)
{
    // Our weekday mask starts with Monday = 1, Outlook's with Sunday = 1, so Monday and Sunday are
    // 65 here and 2 + 1 = 3 there. Single weekdays, months and positions count from 0 on our side:
    // Friday 4 becomes bit 32, December 11 becomes 12, and position 4, the last, becomes instance
    // 5.
    const SerieCase cases[] = {
        {"every 3 days until 31 May", 0, 3, 0, 0, XDatum(31, 5, 2024), 0, 0, 3, 0, 0, 0, 0},
        {"every working day", 1, 0, 0, 0, XDatum(), 0, 1, 0, 62, 0, 0, 0},
        {"every 2 weeks on Monday and Sunday", 2, 2, 65, 0, XDatum(), 10, 1, 2, 3, 0, 0, 0},
        {"day 15 every month", 3, 15, 1, 0, XDatum(), 0, 2, 1, 0, 15, 0, 0},
        {"last Friday every month", 4, 4, 4, 1, XDatum(), 0, 3, 1, 32, 0, 5, 0},
        {"24 December", 5, 24, 11, 0, XDatum(), 0, 5, 1, 0, 24, 0, 12},
        {"second Monday of March", 6, 1, 0, 2, XDatum(), 0, 6, 1, 2, 0, 2, 3},
        {"first Sunday of every 2 months", 4, 0, 6, 2, XDatum(), 4, 3, 2, 1, 0, 1, 0},
    };
    ASSERT_STREQ(sync->OpenOutlook().GetS(), "");
    int index = 0;
    for (const SerieCase& c : cases) {
        SCOPED_TRACE(c.name);
        OmbraWiederkehrend serie;
        serie.SetBeginW(XDatum(3, 5, 2024));
        serie.SetTypW(c.kind);
        serie.SetParamW(0, c.p0);
        serie.SetParamW(1, c.p1);
        serie.SetParamW(2, c.p2);
        serie.SetEndW(c.end);
        serie.SetMaxZahlW(c.count);
        NewItem();
        // WriteSerie works on the script variable object, so NewItem must come before it. The
        // pattern reaches the store only with SyncSaveObject, which is why Stored follows that
        // call.
        EXPECT_STREQ(sync->WriteSerie(&serie, XTime(9, 0), XTime(10, 30), 0).GetS(), "");
        sync->CallProcedure("SyncSaveObject", OutlookScripts::SyncSaveObject);
        Item item = Stored(index++);
        ASSERT_TRUE(item.IsRecurring);
        EXPECT_EQ(item.Pattern.RecurrenceType, c.type);
        if (c.kind != 5) {
            EXPECT_EQ(item.Pattern.Interval, c.interval);
        }
        EXPECT_EQ(item.Pattern.DayOfWeekMask, c.mask);
        EXPECT_EQ(item.Pattern.DayOfMonth, c.dayOfMonth);
        EXPECT_EQ(item.Pattern.Instance, c.instance);
        EXPECT_EQ(item.Pattern.MonthOfYear, c.month);
        EXPECT_EQ(item.Pattern.PatternStartDate, 45415.0);   // 3 May 2024
        // Endless only if neither an end date nor a count is given.
        EXPECT_EQ(item.Pattern.NoEndDate, !c.end.IsValid() && c.count == 0);
        // StartTime carries the date as well: 9:00 on 3 May 2024 is 45415.375. The tolerance
        // allows for rounding in the double.
        EXPECT_NEAR(item.Pattern.StartTime - 45415.0, 9 / 24.0, 1e-9);

        // ReadSerie takes its data from the variable recurrencepattern, which must therefore be
        // fetched from the item first.
        sync->RunScript("recurrencepattern:=invoke(object,\"GetRecurrencePattern\")\nquit\n");
        OmbraWiederkehrend back;
        EXPECT_STREQ(sync->ReadSerie(&back).GetS(), "");
        // For working days this means that a weekly pattern with mask 62 comes back as kind 1, not
        // as kind 2 with a mask of five days.
        EXPECT_EQ(back.GetTypW(), c.kind);
        if (c.kind != 1) {
            for (int p = 0; p < 3; ++p) {
                EXPECT_EQ(back.GetParamW(p), serie.GetParamW(p)) << "parameter " << p;
            }
        }
        EXPECT_EQ(back.GetBeginW(), XDatum(3, 5, 2024));
        // Only the limit that was set may return: the series until 31 May keeps count 0, and the
        // one with 10 occurrences keeps an invalid end date.
        EXPECT_EQ(back.GetEndW(), c.end);
        EXPECT_EQ(back.GetMaxZahlW(), c.count);
    }

    // An event's series: no times, a duration of two days.
    OmbraWiederkehrend serie;
    serie.SetBeginW(XDatum(3, 5, 2024));
    serie.SetTypW(0);
    serie.SetParamW(0, 7);
    NewItem();
    // The last argument is the length in minutes, 2 * 1440 = 2880, used here because both times
    // are unset.
    sync->WriteSerie(&serie, XTime(), XTime(), 2880);
    sync->CallProcedure("SyncSaveObject", OutlookScripts::SyncSaveObject);
    // index was raised once per case, so it now points at the item just added.
    Item item = Stored(index);
    EXPECT_EQ(item.Pattern.Duration, 2880);
    double ole1601 = -109205.0;   // 1 January 1601
    EXPECT_EQ(item.Pattern.StartTime, ole1601);
    // Without times the pattern starts at midnight of 1 January 1601, and its end lies the
    // duration of two days later.
    EXPECT_EQ(item.Pattern.EndTime, ole1601 + 2);
}

// The fields up to occurrences describe the pattern in Outlook; message, kind, p0 and p1 are what
// ReadSerie must return and fill in. Kind -1 means that no kind was set.
struct ReadCase {
    const char* name;
    int type, interval, mask, dayOfMonth, instance, month;
    double end;
    int occurrences;
    const char* message;
    int kind, p0, p1;
};

TEST_F(OutlookSyncEngine, RecurrenceReadMessages)
{
    // A message does not always mean that nothing was read. With several weekdays the lowest
    // Outlook bit wins: 1 | 64 is Sunday and Saturday, and p1 becomes 6, our Sunday. Weekly with
    // interval 0 reports an error but still sets kind 2 and the mask for Tuesday.
    const ReadCase cases[] = {
        {"monthly on Monday and Wednesday", 3, 1, 2 | 8, 0, 1, 0, outlook::NoDate, 0,
         "Tidora doesn't support multiple weekdays in a monthly recurring rule!", 4, 0, 0},
        {"yearly on two weekdays", 6, 1, 1 | 64, 0, 2, 5, outlook::NoDate, 0,
         "Tidora doesn't support multiple weekdays in a yearly recurring rule!", 6, 1, 6},
        {"yearly in month 0", 5, 1, 0, 3, 0, 0, outlook::NoDate, 0, "Error during evaluating recurring rule!", -1, 0,
         0},
        {"weekly without days", 1, 1, 0, 0, 0, 0, outlook::NoDate, 0, "Error during evaluating recurring rule!", -1, 0,
         0},
        {"daily every 0 days", 0, 0, 0, 0, 0, 0, outlook::NoDate, 0, "Error during evaluating recurring rule!", -1, 0,
         0},
        {"weekly every 0 weeks on Tuesday", 1, 0, 4, 0, 0, 0, outlook::NoDate, 0,
         "Error during evaluating recurring rule!", 2, 0, 2},
        {"unknown type 4", 4, 1, 0, 0, 0, 0, outlook::NoDate, 0, "Error during evaluating recurring rule!", -1, 0, 0},
        {"monthly on day 32", 2, 1, 0, 32, 0, 0, outlook::NoDate, 0, "Error during evaluating recurring rule!", -1, 0,
         0},
        {"end in the year 4000 or later: endless with the count", 0, 2, 0, 0, 0, 0, 767011.0, 7, "", 0, 2, 0},
    };
    ASSERT_STREQ(sync->OpenOutlook().GetS(), "");
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The item is built directly in the store's own type, past WriteSerie, so that it can hold
        // patterns such as month 0 or day 32.
        Item item = outlook::NewItem(outlook::ItemKind::Appointment);
        item.IsRecurring = true;
        item.Pattern.RecurrenceType = c.type;
        item.Pattern.Interval = c.interval;
        item.Pattern.DayOfWeekMask = c.mask;
        item.Pattern.DayOfMonth = c.dayOfMonth;
        item.Pattern.Instance = c.instance;
        item.Pattern.MonthOfYear = c.month;
        item.Pattern.PatternStartDate = 45415.0;
        item.Pattern.NoEndDate = false;
        item.Pattern.PatternEndDate = c.end;
        item.Pattern.Occurrences = c.occurrences;
        std::string error;
        // Must come before the script, which looks the item up by its EntryID.
        ASSERT_EQ(OutlookStore::Instance().Save(item, error), 0);
        sync->RunScript("object:=invoke(namespace,\"GetItemFromId\",\"" + item.EntryID +
                        "\")\nrecurrencepattern:=invoke(object,\"GetRecurrencePattern\")\nquit\n");
        OmbraWiederkehrend serie;
        // -1 is no valid kind, so finding it afterwards proves that ReadSerie left the kind alone.
        serie.SetTypW(-1);
        EXPECT_STREQ(sync->ReadSerie(&serie).GetS(), c.message);
        EXPECT_EQ(serie.GetTypW(), c.kind);
        if (c.kind >= 0) {
            EXPECT_EQ(serie.GetParamW(0), c.p0);
            EXPECT_EQ(serie.GetParamW(1), c.p1);
        }
        // The row without a message: its far end date is dropped and the 7 occurrences remain as
        // the limit.
        if (!*c.message) {
            EXPECT_FALSE(serie.GetEndW().IsValid());
            EXPECT_EQ(serie.GetMaxZahlW(), c.occurrences);
        }
    }
    // A pattern variable that is missing: 503 at once.
    OutlookSync fresh(nullptr, 1, provider);
    // The variable holds the number 0 instead of an object. This engine never opened Outlook, so
    // the message has to come from ReadSerie itself.
    fresh.RunScript("recurrencepattern:=0\nquit\n");
    OmbraWiederkehrend serie;
    EXPECT_STREQ(fresh.ReadSerie(&serie).GetS(), "Error during evaluating recurring rule!");
}

}   // namespace
