#pragma once
// OutlookSyncGui: the synchronisation as the calendar window runs it. The progress goes to a
// wait window with a progress bar and an abort button ("Synchronizing with Outlook", first
// message "Initializing"), shown from construction to destruction; an abort asked there is
// answered on the next progress report, and the run ends with "Abort by user" (what was
// transferred until then stays on both sides, references included). A change on both sides
// under the conflict option "ask" is asked with dialog 145, "Object has been changed in Tidora
// and in Outlook": 0 copy the calendar object into Outlook, 1 copy the Outlook item into the
// calendar, 2 do not synchronise this object, 3 (Cancel, Escape) cancel the run. An object
// answered 2 is not asked about again in the same run (the walk over Outlook's items meets it
// a second time); it is asked again in the next run. A recurring
// task, and an Outlook item whose subject, dates, all-day state or change time cannot be
// read, are answered 2 without the dialog. Template and texts in OutlookSyncGui.rc (part of
// the program's resource script). Win32 only.
#include <windows.h>

#include <memory>
#include <set>

#include "OutlookSync.h"
#include "String.h"

class SysWait;

class OutlookSyncGui : public OutlookSync {
public:
    static constexpr int kConflictDialog = 145;

    // owner: the window that owns dialog 145 (the program's main window); automation: how
    // Outlook is reached (null: the platform's default).
    OutlookSyncGui(OmbraKalender* kal, int32_t kalId, HWND owner,
                   std::shared_ptr<AutomationProvider> automation = nullptr);
    ~OutlookSyncGui() override;

    int ResolveConflict(OmbraObject* object, KalObjectType kind) override;
    int Progress(const char* text, int32_t workload, int32_t position) override;

    INT_PTR ConflictDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    SysWait* GetWait() const { return m_wait.get(); }
    const String& CalendarDescription() const { return m_kalDescription; }
    const String& OutlookDescription() const { return m_outDescription; }

private:
    String m_kalDescription;
    String m_kalChange;
    String m_kalText;
    String m_outDescription;
    String m_outChange;
    String m_outSubject;
    std::unique_ptr<SysWait> m_wait;
    // Objects answered "do not synchronise" in this run.
    std::set<int32_t> m_leftAlone;
    HWND m_owner;
};

// The program's text of a string id of the synchronisation's window texts (536, 537, 548 to
// 557), loaded from the module's string table.
String OutlookSyncGuiText(int id);
