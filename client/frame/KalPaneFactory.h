#pragma once
// KalPaneFactory: how the calendar window gets its six panes without knowing their classes.
// Win32 only.
//
// The panes (client/views/ and the frame's own) derive from KalWinWindow in this library, and
// the calendar window makes them: to keep the views' library above this one (no cycle), the
// program installs one factory before its first calendar window opens (SetKalPaneFactory,
// Tidora's start-up), and the window calls a maker per slot, each with the window's calendar
// engine. A maker left empty (or one that answers null) gives the slot its stand-in: an empty
// view (KalEmptyView) for the task pane, the day view, the week view and the task view, a
// plain navigator pane for the month navigator. So every slot always holds a pane, and a pane
// issue plugs in by filling its maker in the program's factory.
#include <functional>

class KalObjectPane;
class KalDayPane;
class KalNavigatorPane;
class OmbraKalender;

struct KalPaneFactory {
    std::function<KalObjectPane*(OmbraKalender*)> taskPane;            // child id 102
    std::function<KalDayPane*(OmbraKalender*)> dayView;                // 103
    std::function<KalDayPane*(OmbraKalender*)> weekView;               // 104
    std::function<KalDayPane*(OmbraKalender*)> emptyView;              // 105 (default: KalEmptyView)
    std::function<KalNavigatorPane*(OmbraKalender*)> monthNavigator;   // 106
    std::function<KalObjectPane*(OmbraKalender*)> taskView;            // 107

    // The pane of each slot, the stand-in where the maker is empty or answers null.
    KalObjectPane* MakeTaskPane(OmbraKalender* kalender) const;
    KalDayPane* MakeDayView(OmbraKalender* kalender) const;
    KalDayPane* MakeWeekView(OmbraKalender* kalender) const;
    KalDayPane* MakeEmptyView(OmbraKalender* kalender) const;
    KalNavigatorPane* MakeMonthNavigator(OmbraKalender* kalender) const;
    KalObjectPane* MakeTaskView(OmbraKalender* kalender) const;
};

// The factory of the calendar windows opened from now on (copied).
void SetKalPaneFactory(const KalPaneFactory& factory);
const KalPaneFactory& GetKalPaneFactory();
