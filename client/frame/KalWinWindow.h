#pragma once
// KalWinWindow: the base of the six panes of a calendar window (task pane, day view, week view,
// empty view, month navigator, full-screen task view), and the two intermediate classes of the
// panes that show objects. Win32 only.
//
// How a pane plugs into the calendar window
// -----------------------------------------
// The calendar window (KalWindow) makes its panes while it opens, in the order task pane (child
// id 102), day view (103), week view (104), empty view (105), month navigator (106), task view
// (107), through the pane factory that the program installs (KalPaneFactory.h); for a slot
// whose pane does not exist yet the window puts an empty view there (the navigator's slot a
// plain navigator pane), so that every slot is always filled. For each pane the window sets
// itself as the delegate and calls Create(window, 0, 0, 1, 1, child id); its layout then moves
// the panes and shows or hides them by the display mode. The window reaches a pane only
// through the virtual operations below; a pane reaches the window through its delegate
// (commands it does not handle, SuspendRefresh/ResumeRefresh around its reloads and dialogs,
// the guarded saves, TranslatePaneKey from its key handling, TrackContextMenu on a right
// click, UpdateToolbar when it gets the focus and after its commands).
//
// A pane's lifetime: constructed (delegate null) -> delegate set -> Create (the window exists,
// hidden, the creating flag 1) -> the derived Create makes its child windows and calls
// FinishCreate (flag 0, window shown) -> InitialShow -> in use -> the calendar window is
// destroyed, which destroys the pane's window -> at WM_NCDESTROY the object deletes itself
// (after the outermost of its running handlers returns; AppWindowObject) and its slot in the
// calendar window is emptied. Nobody else deletes a pane.
//
// The sixteen operations and their base behaviour:
//   InitialShow        nothing (called once on all panes at the end of opening)
//   HandleMessage      WM_SETFOCUS: the pane's window becomes the calendar window's last
//                      focused pane window (a pane whose focus sits in a child, like a grid,
//                      calls NoteFocus with that child itself); every message then goes to
//                      DefWindowProcA
//   Create             registers "QUKalWinWindow" once per process, creates the child window
//   destructor         the window is not touched
//   ExecuteCommand     the delegate's ExecuteCommand (nothing without a delegate)
//   IsCommandEnabled   the delegate's answer (0 without one); IsCommandChecked likewise
//   FillContextMenu    adds nothing
//   Reload(mode, id)   nothing (a pane hands both to the engine's Update... lists)
//   DateChanged        Reload(1, 0)
//   TakeFocus          SetFocus on the pane window (Tab forward)
//   FocusFirst         SetFocus on the pane window (Shift+Tab, after CancelEdit on all)
//   CancelEdit         nothing (end in-place editing without saving)
//   GetCurrentKal      0; GetSelectedVon, GetSelectedBis: no time (nothing selected)
// Panes that show objects by id derive from KalObjectPane (ShowById: the task pane and the
// task view); the three panes that show days from KalDayPane (ShowById, SelectRange,
// SelectTime, ShowEreignisById, and ScrollToSelection, which the switch of the display mode
// calls). The month navigator derives from KalNavigatorPane, which adds
// what the calendar window and the views tell only it: the shown date (SetDatum) and that
// marks changed (MarksChanged, MonthChanged). Every added operation does nothing in its base.
//
// Window class "QUKalWinWindow": CS_VREDRAW, CS_HREDRAW, CS_DBLCLKS, the arrow cursor, the
// button-face colour as background, the object in pointer-sized window memory at offset 0.
#include <windows.h>

#include <cstdint>

#include "AppWindowObject.h"
#include "XDatum.h"
#include "XTime.h"

class KalWindow;
class OmbraKalender;

class KalWinWindow : public AppWindowObject {
public:
    explicit KalWinWindow(OmbraKalender* kalender);

    virtual void InitialShow() {}
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual HWND Create(HWND parent, int x, int y, int width, int height, int childId);
    ~KalWinWindow() override;
    virtual void ExecuteCommand(int command);
    virtual int IsCommandEnabled(int command);
    virtual int IsCommandChecked(int command);
    virtual void FillContextMenu(HMENU popup) { (void)popup; }
    virtual void Reload(int mode, int32_t kalId) { (void)mode, (void)kalId; }
    virtual void DateChanged() { Reload(1, 0); }
    virtual void TakeFocus();
    virtual void FocusFirst();
    virtual void CancelEdit() {}
    virtual int32_t GetCurrentKal() { return 0; }
    virtual XTime GetSelectedVon() { return XTime(); }
    virtual XTime GetSelectedBis() { return XTime(); }

    void SetDelegate(KalWindow* delegate) { m_delegate = delegate; }
    KalWindow* GetDelegate() const { return m_delegate; }
    HWND GetWindow() const { return m_window; }
    int IsCreating() const { return m_creating; }

protected:
    // The end of a derived Create: the creating flag cleared, the pane window shown.
    void FinishCreate();
    // Tells the calendar window which window gets the focus back when it is activated.
    void NoteFocus(HWND window);

    KalWindow* m_delegate = nullptr;
    int m_creating = 0;
    OmbraKalender* m_kalender;
    HWND m_window = nullptr;
};

// A pane that selects and shows an object of its main kind by id (the task pane and the task
// view: a task; the day and week views: an appointment). A pane that does not show the object
// tells the user so itself.
class KalObjectPane : public KalWinWindow {
public:
    using KalWinWindow::KalWinWindow;
    virtual void ShowById(int32_t objectId, int32_t linkedKalId) { (void)objectId, (void)linkedKalId; }
};

// A pane that shows days (the day view, the week view, the empty view).
class KalDayPane : public KalObjectPane {
public:
    using KalObjectPane::KalObjectPane;
    // Selects that time range in that calendar's column (the free-time search).
    virtual void SelectRange(int32_t kalId, XTime from, XTime to) { (void)kalId, (void)from, (void)to; }
    // Selects one row at that time (today and now).
    virtual void SelectTime(int32_t kalId, XTime time) { (void)kalId, (void)time; }
    virtual void ShowEreignisById(int32_t objectId, int32_t linkedKalId) { (void)objectId, (void)linkedKalId; }
    // Scrolls the selection into view (the switch to the day or week view calls it with 0).
    virtual void ScrollToSelection(int flag) { (void)flag; }
};

// The month navigator's place.
class KalNavigatorPane : public KalWinWindow {
public:
    using KalWinWindow::KalWinWindow;
    // The calendar window's shown date changed.
    virtual void SetDatum(XDatum date) { (void)date; }
    // Objects of these kinds (truth values) were stored or deleted: their marks may have
    // changed anywhere (a recurring object, a new object of the calendar window).
    virtual void MarksChanged(int eventsChanged, int appointmentsChanged)
    {
        (void)eventsChanged, (void)appointmentsChanged;
    }
    // Objects of these kinds changed on one date only: the marks of its month.
    virtual void MonthChanged(XDatum date, int eventsChanged, int appointmentsChanged)
    {
        (void)date, (void)eventsChanged, (void)appointmentsChanged;
    }
};
