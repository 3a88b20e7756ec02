// The calendar window's command decisions: date steps, reload pairs, new objects, keys and the
// Tab cycle.
#include "KalCommandIds.h"
#include "KalCommandRules.h"
#include "KalPaneKeys.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each row is a start date, a command and the expected date. A month step keeps the day number and
// cuts it to the last day of the target month: 31 March 2004 back one month gives 29 February, the
// same step in 2005 gives 28 February. Day and week steps cross month and year ends by plain day
// counting, and a command that is no date step, such as IDM_REFRESH, returns the date unchanged.
TEST(KalCommandRules, DateStepsKeepTheDayOfTheMonthWhereTheMonthHasIt)
{
    struct Case {
        XDatum from;
        int command;
        XDatum to;
    };
    const Case cases[] = {
        {XDatum(31, 3, 2004), IDM_PREV_MONTH, XDatum(29, 2, 2004)},
        {XDatum(31, 3, 2005), IDM_PREV_MONTH, XDatum(28, 2, 2005)},
        {XDatum(31, 1, 2005), IDM_NEXT_MONTH, XDatum(28, 2, 2005)},
        {XDatum(15, 12, 2005), IDM_NEXT_MONTH, XDatum(15, 1, 2006)},
        {XDatum(15, 1, 2006), IDM_PREV_MONTH, XDatum(15, 12, 2005)},
        {XDatum(31, 5, 2006), IDM_NEXT_MONTH, XDatum(30, 6, 2006)},
        {XDatum(31, 12, 2005), IDM_NEXT_DAY, XDatum(1, 1, 2006)},
        {XDatum(1, 3, 2004), IDM_PREV_DAY, XDatum(29, 2, 2004)},
        {XDatum(28, 12, 2005), IDM_NEXT_WEEK, XDatum(4, 1, 2006)},
        {XDatum(4, 1, 2006), IDM_PREV_WEEK, XDatum(28, 12, 2005)},
        {XDatum(4, 1, 2006), IDM_REFRESH, XDatum(4, 1, 2006)},
    };
    // All rows share one check, so the date and the command id are written out on failure to tell
    // which row broke.
    for (const Case& c : cases)
        EXPECT_EQ(KalStepDate(c.from, c.command), c.to)
            << c.from.GetDay() << "." << c.from.GetMonth() << "." << c.from.GetYear() << " " << c.command;
}

TEST(KalCommandRules, ReloadPairs)
{
    // The sheet's result selects the pair: -1 sets the first member, 0 asks for nothing, and a
    // positive value such as 17 is passed on as the second member.
    EXPECT_EQ(KalReloadAfterSheet(-1), (KalReload{1, 0}));
    EXPECT_EQ(KalReloadAfterSheet(0), (KalReload{0, 0}));
    EXPECT_EQ(KalReloadAfterSheet(17), (KalReload{0, 17}));
    // The id 9 comes through only when both flags are true; with either one false the pair stays
    // empty.
    EXPECT_EQ(KalReloadAfterShowToggle(true, true, 9), (KalReload{0, 9}));
    EXPECT_EQ(KalReloadAfterShowToggle(true, false, 9), (KalReload{0, 0}));
    EXPECT_EQ(KalReloadAfterShowToggle(false, true, 9), (KalReload{0, 0}));
}

TEST(KalCommandRules, NewObjectsTakeTheCurrentDateAndThePanesSelection)
{
    const XDatum today(14, 6, 2006);
    // The list already holds id 1 before the fill, because an empty selection must leave the list
    // alone and fall back to the hours 8:00 to 9:00.
    OmbraTermin plain;
    plain.GetIdList().AddId(1);
    KalFillNewObject(plain, today, {});
    EXPECT_EQ(plain.GetDatum(), today);
    EXPECT_EQ(plain.GetVon(), XTime(8, 0));
    EXPECT_EQ(plain.GetBis(), XTime(9, 0));
    EXPECT_EQ(plain.GetIdList().GetCount(), 1);   // the engine's default list stays
    EXPECT_EQ(plain.GetIdList()[0], 1);

    // Two ids go in so that a final count of 1 proves the selection's calendar 7 replaces the
    // whole list; appending would give three entries.
    OmbraTermin selected;
    selected.GetIdList().AddId(1);
    selected.GetIdList().AddId(2);
    KalFillNewObject(selected, today, {7, XTime(10, 30), XTime(11, 0)});
    EXPECT_EQ(selected.GetVon(), XTime(10, 30));
    EXPECT_EQ(selected.GetBis(), XTime(11, 0));
    ASSERT_EQ(selected.GetIdList().GetCount(), 1);
    EXPECT_EQ(selected.GetIdList()[0], 7);

    // Without a selection an event covers exactly one day, so both ends are the current date.
    OmbraEreignis event;
    KalFillNewObject(event, today, {});
    EXPECT_EQ(event.GetVon(), today);
    EXPECT_EQ(event.GetBis(), today);

    OmbraTerminW appointments;
    OmbraEreignisW events;
    OmbraAufgabeW tasks;
    // The list type is spelled out because the three addresses have different types, from which a
    // bare braced list could not deduce a common one. Going through the base pointer checks that
    // one fill serves all three recurring kinds.
    for (OmbraObject* o : std::initializer_list<OmbraObject*>{&appointments, &events, &tasks}) {
        KalFillNewObject(*o, today, {});
        const OmbraWiederkehrend* series = o->GetWiederkehrend();
        EXPECT_EQ(series->GetBeginW(), today);
        EXPECT_EQ(series->GetTypW(), 0);
        // Type 0 with parameter 1 is a step of one day. An invalid date as the starting point
        // yields the first day of the series, 14 June 2006, and asking from 15 June yields 15 June
        // itself.
        EXPECT_EQ(series->GetParamW(0), 1);
        EXPECT_EQ(series->GetNextDatumW(XDatum()), today);
        EXPECT_EQ(series->GetNextDatumW(today + 1), today + 1);   // every day
    }
    EXPECT_FALSE(appointments.GetDatum().IsValid());   // its days come from the recurrence
    EXPECT_EQ(appointments.GetVon(), XTime(8, 0));

    // Unlike an event, a plain task receives no dates from the fill; both ends stay invalid.
    OmbraAufgabe task;
    KalFillNewObject(task, today, {});
    EXPECT_FALSE(task.GetVon().IsValid());
    EXPECT_FALSE(task.GetBis().IsValid());
}

TEST(KalCommandRules, PanesThatReloadAfterANewObject)
{
    using R = KalPaneRole;
    // Copies just the first count entries of the fixed array into a vector, so length and order
    // are both compared and unused slots play no part.
    auto roles = [](KalObjectType kind, int mode) {
        KalPaneList l = KalPanesAfterNewObject(kind, mode);
        return std::vector<R>(l.roles, l.roles + l.count);
    };
    for (KalObjectType kind : {KalObjectTermin, KalObjectTerminW, KalObjectEreignis, KalObjectEreignisW})
        EXPECT_EQ(roles(kind, 0), (std::vector<R>{R::DisplayModePane, R::MonthNavigatorMarks}));
    // The display mode decides for tasks: in mode 1 the task pane reloads, in mode 3 the task view
    // does instead. A recurring task in mode 0 also reloads the pane of the display mode.
    EXPECT_EQ(roles(KalObjectAufgabe, 1), (std::vector<R>{R::TaskPane}));
    EXPECT_EQ(roles(KalObjectAufgabe, 3), (std::vector<R>{R::TaskView}));
    EXPECT_EQ(roles(KalObjectAufgabeW, 0), (std::vector<R>{R::DisplayModePane, R::TaskPane}));
    EXPECT_EQ(KalKindOfNewObjectCommand(IDM_NEW_RECURRING_TASK), KalObjectAufgabeW);
    // 0 means that the command creates no object; in the same way a search number of 0 below means
    // that the id is no confirmation search.
    EXPECT_EQ(KalKindOfNewObjectCommand(IDM_PROPERTIES), 0);
    EXPECT_EQ(KalConfirmationSearchOf(IDM_CONFSEARCH_APPOINTMENT_OPEN), 1);
    EXPECT_EQ(KalConfirmationSearchOf(IDM_CONFSEARCH_TASK_DENIED_USER), 12);
    EXPECT_EQ(KalConfirmationSearchOf(40031), 0);
}

TEST(KalPaneKeys, TheKeyMap)
{
    using T = KalKeyTarget;
    // 0x0102 is WM_CHAR, the character message that follows a key press. The map must ignore it,
    // or one key stroke would act twice.
    constexpr uint32_t down = KalPaneKeys::kKeyDown, chr = 0x0102;
    struct Case {
        uint32_t message;
        int key;
        bool shift, control, alt;
        KalKeyAction action;
    };
    // The numbers are Windows virtual key codes: 0x09 Tab, 0x1B Escape, 0x21 and 0x22 Page Up and
    // Page Down, 0x25 to 0x28 Left, Up, Right and Down, 0x71 onwards F2 and up. Function keys go
    // to the window, Control combinations to the focused pane. An empty action is expected
    // wherever the map leaves the key alone.
    const Case cases[] = {
        {down, 0x09, false, false, false, {T::FocusForward, 0}},
        {down, 0x09, true, false, false, {T::FocusBackward, 0}},
        {down, 0x1B, false, false, false, {T::Close, 0}},
        {down, 0x71, false, false, false, {T::Window, IDM_DAYVIEW}},
        {down, 0x72, false, false, false, {T::Window, IDM_WEEKVIEW}},
        {down, 0x73, false, false, false, {T::Window, IDM_TASKVIEW}},
        {down, 0x73, false, false, true, {}},   // Alt+F4 is the system's
        {down, 0x74, false, false, false, {T::Window, IDM_REFRESH}},
        {down, 0x74, true, false, false, {T::Window, IDM_RECONNECT}},
        {down, 0x78, false, false, false, {T::Window, IDM_TODAY}},
        {down, 0x78, true, false, false, {T::Window, IDM_TODAY_NOW}},
        {down, 0x79, false, false, false, {}},   // F10
        {down, 0x21, false, true, false, {T::FocusedPane, IDM_PREV_MONTH}},
        {down, 0x22, false, true, false, {T::FocusedPane, IDM_NEXT_MONTH}},
        {down, 0x25, false, true, false, {T::FocusedPane, IDM_PREV_DAY}},
        {down, 0x26, false, true, false, {T::FocusedPane, IDM_PREV_WEEK}},
        {down, 0x27, false, true, false, {T::FocusedPane, IDM_NEXT_DAY}},
        {down, 0x28, false, true, false, {T::FocusedPane, IDM_NEXT_WEEK}},
        {down, 'A', false, true, false, {T::FocusedPane, IDM_NEW_TASK}},
        {down, 'B', false, true, false, {T::FocusedPane, IDM_CONFIRMATIONS_FROM_NOW}},
        {down, 'C', false, true, false, {T::FocusedPane, IDM_COPY}},
        {down, 'E', false, true, false, {T::FocusedPane, IDM_PROPERTIES}},
        {down, 'F', false, true, false, {T::FocusedPane, IDM_FREE_TIME}},
        {down, 'I', false, true, false, {T::FocusedPane, IDM_MEMBER_INFO}},
        {down, 'L', false, true, false, {T::FocusedPane, IDM_COMPLETED}},
        {down, 'M', false, true, false, {T::FocusedPane, IDM_SHOW_MEMBER}},
        {down, 'P', false, true, false, {T::FocusedPane, IDM_PRIVATE}},
        {down, 'R', false, true, false, {T::FocusedPane, IDM_NEW_EVENT}},
        {down, 'T', false, true, false, {T::FocusedPane, IDM_NEW_APPOINTMENT}},
        {down, 'U', false, true, false, {T::FocusedPane, IDM_SEARCH}},
        {down, 'V', false, true, false, {T::FocusedPane, IDM_PASTE}},
        {down, 'W', false, true, false, {T::FocusedPane, IDM_SEARCH_NEXT}},
        {down, 'X', false, true, false, {T::FocusedPane, IDM_CUT}},
        {down, 'D', false, true, false, {}},
        {down, 'C', true, true, false, {}},   // Shift with Control does nothing
        {down, 0x09, true, true, false, {}},
        {down, 'C', false, false, false, {}},
        {chr, 0x09, false, false, false, {}},   // only key presses
        {chr, 'C', false, true, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KalPaneKeys::Translate(c.message, c.key, c.shift, c.control, c.alt), c.action)
            << std::hex << c.message << " " << c.key << " " << c.shift << c.control << c.alt;
}

TEST(KalPaneKeys, TheTabCycleInEveryDisplayMode)
{
    using S = KalPaneKeys::Stop;
    // In these modes the cycle has three stops, view, month navigator, task pane and back to the
    // view; the last argument false walks it in reverse.
    for (int mode : {0, 1, 2}) {
        EXPECT_EQ(KalPaneKeys::NextStop(S::View, mode, true), S::MonthNavigator);
        EXPECT_EQ(KalPaneKeys::NextStop(S::MonthNavigator, mode, true), S::TaskPane);
        EXPECT_EQ(KalPaneKeys::NextStop(S::TaskPane, mode, true), S::View);
        EXPECT_EQ(KalPaneKeys::NextStop(S::View, mode, false), S::TaskPane);
        EXPECT_EQ(KalPaneKeys::NextStop(S::TaskPane, mode, false), S::MonthNavigator);
        EXPECT_EQ(KalPaneKeys::NextStop(S::MonthNavigator, mode, false), S::View);
    }
    // Mode 3 leaves the task pane out of the cycle. With two stops left, forward and backward lead
    // to the same place.
    EXPECT_EQ(KalPaneKeys::NextStop(S::View, 3, true), S::MonthNavigator);
    EXPECT_EQ(KalPaneKeys::NextStop(S::MonthNavigator, 3, true), S::View);
    EXPECT_EQ(KalPaneKeys::NextStop(S::View, 3, false), S::MonthNavigator);
    EXPECT_EQ(KalPaneKeys::NextStop(S::MonthNavigator, 3, false), S::View);
}

}   // namespace
