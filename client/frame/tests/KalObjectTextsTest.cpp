// ObjectLine and the object symbols' bitmap ids.
#include "KalObjectBitmaps.h"
#include "KalObjectLine.h"
#include "LocaleText.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Expected lines are built with the same locale functions as the program's texts, so the test does
// not depend on the date and time format of the machine.
std::string Date(XDatum d)
{
    return LocaleDatumText(d).GetS();
}
std::string Time(XTime t)
{
    return LocaleZeitText(t).GetS();
}

// Mode 0 gives a line that describes the object, mode 1 the object's own text and mode 2 nothing.
// Kinds 3 and 4, the single and the recurring task, share the plain line "Task" without dates.
TEST(ObjectLine, DescribesEveryKindAndGivesItsTextInMode1)
{
    OmbraTermin appointment;
    appointment.SetText("Dentist");
    appointment.SetDatum(XDatum(3, 1, 2024));
    appointment.SetVon(XTime(9, 5));
    appointment.SetBis(XTime(24, 0));
    OmbraTerminW series;
    series.SetText("Standup");
    series.SetBeginW(XDatum(2, 2, 2024));
    series.SetVon(XTime(8, 0));
    series.SetBis(XTime(8, 15));
    OmbraAufgabe task;
    task.SetText("Invoice");
    task.SetVon(XDatum(1, 5, 2024));
    OmbraAufgabeW tasks;
    tasks.SetText("Backup");
    OmbraEreignis event;
    event.SetText("Fair");
    event.SetVon(XDatum(4, 3, 2024));
    event.SetBis(XDatum(6, 3, 2024));
    OmbraEreignisW events;
    events.SetText("Birthday");
    events.SetBeginW(XDatum(9, 9, 2000));

    struct Case {
        int kind;
        // Points to one of the locals above, which outlive the table; nothing is owned here.
        const OmbraObject* object;
        std::string line;
        std::string text;
    };
    const Case cases[] = {
        {1, &appointment,
         "Appointment on the " + Date(XDatum(3, 1, 2024)) + " from " + Time(XTime(9, 5)) + " to " + Time(XTime(24, 0)),
         "Dentist"},
        {2, &series,
         "Recurring appointment starting on the " + Date(XDatum(2, 2, 2024)) + " from " + Time(XTime(8, 0)) + " to " +
             Time(XTime(8, 15)),
         "Standup"},
        {3, &task, "Task", "Invoice"},
        {4, &tasks, "Task", "Backup"},
        {5, &event, "Event from the " + Date(XDatum(4, 3, 2024)) + " to the " + Date(XDatum(6, 3, 2024)), "Fair"},
        {6, &events, "Recurring event starting on the " + Date(XDatum(9, 9, 2000)), "Birthday"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(ObjectLine(c.kind, c.object, 0).GetS()), c.line) << c.kind;
        EXPECT_EQ(std::string(ObjectLine(c.kind, c.object, 1).GetS()), c.text) << c.kind;
        EXPECT_EQ(ObjectLine(c.kind, c.object, 2).Length(), 0) << c.kind;
    }
    // The end of the day, 24:00, is written like 23:59:59, so an appointment up to midnight does
    // not read as ending at the start of a day.
    EXPECT_EQ(Time(XTime(24, 0)), Time(XTime(23, 59, 59)));
    // A kind outside 1..6, a kind that is not the object's, no object: the empty text.
    EXPECT_EQ(ObjectLine(7, &task, 1).Length(), 0);
    // The kind must agree with the object's real type; a task passed as kind 1 gives the empty
    // text and is not read as an appointment.
    EXPECT_EQ(ObjectLine(1, &task, 1).Length(), 0);
    EXPECT_EQ(ObjectLine(3, nullptr, 0).Length(), 0);
}

TEST(ObjectBitmaps, PrioritySymbols)
{
    struct Case {
        int priority, large, bitmap, mask;
    };
    // The ids go up by 4 for each priority: small bitmaps are 205 + 4 * (priority - 1), large ones
    // 208 + 4 * (priority - 1), so priority 10 gives 241 and 244. The mask follows the bitmap in
    // the small pair and precedes it in the large one.
    const Case cases[] = {{1, 0, 205, 206}, {1, 1, 208, 207}, {10, 0, 241, 242}, {10, 1, 244, 243}, {5, 1, 224, 223}};
    for (const Case& c : cases) {
        int bitmap = 0, mask = 0;
        GetObjectBitmapIds(c.priority, c.large, &bitmap, &mask);
        EXPECT_EQ(bitmap, c.bitmap) << c.priority;
        EXPECT_EQ(mask, c.mask) << c.priority;
    }
    // Priorities outside 1 to 10 must leave the outputs untouched; the two different presets would
    // show a write to either.
    for (int priority : {0, 11, -1}) {
        int bitmap = 99, mask = 98;
        GetObjectBitmapIds(priority, 1, &bitmap, &mask);
        EXPECT_EQ(bitmap, 99);
        EXPECT_EQ(mask, 98);
    }
    int bitmap = 0;
    GetObjectBitmapIds(3, 0, &bitmap, nullptr);   // a null output is skipped
    EXPECT_EQ(bitmap, 213);
}

TEST(ObjectBitmaps, ConfirmationSymbols)
{
    // Calendar 1 carries the state asked about; calendars 2 and 3 the rest of the list.
    struct Case {
        int here, other2, other3;
        int small, smallMask, large, largeMask;
    };
    // The calendar's own state is combined with the rest of the list. Where the own state is 0, a
    // 3 among the others wins over a 1, as {0, 3, 1} shows, and a 2 among them gives the same
    // symbols as a 0.
    const Case cases[] = {
        {1, 3, 0, 193, 194, 183, 184}, {1, 0, 0, 165, 172, 174, 173}, {2, 3, 0, 189, 190, 185, 186},
        {2, 1, 0, 187, 188, 175, 177}, {3, 0, 0, 195, 196, 176, 178}, {0, 3, 1, 197, 198, 181, 182},
        {0, 1, 0, 168, 169, 171, 170}, {0, 2, 0, 191, 192, 179, 180}, {0, 0, 0, 191, 192, 179, 180},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh object, so no state carries over from the row before.
        OmbraTermin object;
        OmbraBenIdList& list = object.GetIdList();
        for (int id : {1, 2, 3})
            list.AddId(id);
        list.SetAsk(1, c.here, 0);
        list.SetAsk(2, c.other2, 0);
        list.SetAsk(3, c.other3, 0);
        int small = 0, smallMask = 0, large = 0, largeMask = 0;
        GetAskBitmapIds(&object, 1, 0, &small, &smallMask);
        GetAskBitmapIds(&object, 1, 1, &large, &largeMask);
        // Compared as one vector, so that a failure prints all four ids together.
        EXPECT_EQ((std::vector<int>{small, smallMask, large, largeMask}),
                  (std::vector<int>{c.small, c.smallMask, c.large, c.largeMask}))
            << c.here << c.other2 << c.other3;
    }
}

TEST(ObjectBitmaps, DibColourTables)
{
    // The first byte holds the header's size, and that size tells the two layouts apart; the other
    // bytes stay zero until a case sets the bit count.
    unsigned char core[12] = {12};   // old-style header: bit count at offset 10
    unsigned char info[40] = {40};   // bit count at 14, colours used at 32
    struct Case {
        int bits;
        uint32_t colours;
    };
    for (Case c : {Case{1, 2}, Case{4, 16}, Case{8, 256}, Case{24, 0}}) {
        core[10] = uint8_t(c.bits);
        info[14] = uint8_t(c.bits);
        EXPECT_EQ(DibNumColors(core, sizeof core), c.colours);
        // Up to 8 bits the table has 2 to the power of the bit count entries, at 24 bits none. An
        // entry takes 3 bytes after the old header and 4 after the newer one, so 8 bits need 768
        // or 1024 bytes.
        EXPECT_EQ(DibPaletteSize(core, sizeof core), c.colours * 3);
        EXPECT_EQ(DibNumColors(info, sizeof info), c.colours);
        EXPECT_EQ(DibPaletteSize(info, sizeof info), c.colours * 4);
    }
    // The bit count is still 24 from the last pass of the loop, so the 5 can only come from this
    // field.
    info[32] = 5;   // colours used decides
    EXPECT_EQ(DibNumColors(info, sizeof info), 5u);
    // 20 bytes end before the field at offset 32, so the length passed has to be checked before
    // the header is read.
    EXPECT_EQ(DibNumColors(info, 20), 0u);   // too short to read
    EXPECT_EQ(DibNumColors(nullptr, 40), 0u);
}

}   // namespace
