// The calendar window's guarded saves (see KalWindowSave.h).
#include "KalWindowSave.h"

#include "GuardedSave.h"
#include "KalSmallDialogs.h"
#include "KalWindow.h"
#include "KalWindowOpeners.h"

namespace {

// Lets GuardedSave ask and suspend the refresh without knowing about windows; it keeps only a
// reference, so the window must outlive it.
class WindowSaveQuestions : public SaveQuestions {
public:
    explicit WindowSaveQuestions(KalWindow& window) : m_window(window) {}
    int Ask(const std::string& text, const std::string& caption, int style) override
    {
        // The style and the pressed button pass through unconverted, so the kStyle and kAnswer
        // constants must carry the Win32 values, such as 6 for Yes.
        return MessageBoxA(m_window.GetHwnd(), text.c_str(), caption.c_str(), UINT(style));
    }
    int AskNoRights(const std::string& text, int offerMark) override
    {
        return AskNoAccessRights(m_window, text, offerMark);
    }
    void SuspendRefresh() override { m_window.SuspendRefresh(); }
    void ResumeRefresh() override { m_window.ResumeRefresh(); }

private:
    KalWindow& m_window;
};

// One guarded save of the window, with everything it needs for the length of a call.
class WindowSave {
public:
    explicit WindowSave(KalWindow& window)
        : m_questions(window), m_connection(window.GetKalender()),
          m_save(window.GetKalender(), m_questions, m_connection)
    {
        // The settings are read anew for each WindowSave, so a change to them applies from the
        // next call.
        m_save.SetOverlapCheck(window.GetSettings().checkOverlap, window.GetSettings().checkOverlapDays);
    }
    GuardedSave& operator*() { return m_save; }
    GuardedSave* operator->() { return &m_save; }

private:
    // m_save refers to the two members above it, so they are declared first: built before it and
    // destroyed after it.
    WindowSaveQuestions m_questions;
    EngineConnection m_connection;
    GuardedSave m_save;
};

}   // namespace

void InstallGuardedSave(KalWindowOpeners& openers)
{
    openers.saveChecked = [](KalWindow& window, int32_t, OmbraObject* stored, OmbraObject* neu, int32_t* out) {
        KalBusyScope busy(window);
        // The temporary WindowSave lives until Save has returned, and busy, declared earlier,
        // lasts beyond it.
        return WindowSave(window)->Save(stored, neu, out);
    };
}

int KalWindow::CheckTerminChanged(OmbraTermin* object)
{
    // A null object gives 0, the same as a refusal, with no sub-transaction open. After 1 the
    // sub-transaction stays open for the caller, although the WindowSave is already gone.
    return object ? WindowSave(*this)->CheckChanged(*object) : 0;
}
int KalWindow::CheckAufgabeChanged(OmbraAufgabe* object)
{
    return object ? WindowSave(*this)->CheckChanged(*object) : 0;
}
int KalWindow::CheckEreignisChanged(OmbraEreignis* object)
{
    return object ? WindowSave(*this)->CheckChanged(*object) : 0;
}

int KalWindow::SaveTerminExternal(OmbraTermin* previous, OmbraTermin* edited)
{
    // Either object may be null, for creating or deleting there; with both null SaveExternal
    // answers 0.
    return WindowSave(*this)->SaveExternal(previous, edited);
}
int KalWindow::SaveEreignisExternal(OmbraEreignis* previous, OmbraEreignis* edited)
{
    return WindowSave(*this)->SaveExternal(previous, edited);
}
int KalWindow::SaveAufgabeExternal(OmbraAufgabe* previous, OmbraAufgabe* edited)
{
    return WindowSave(*this)->SaveExternal(previous, edited);
}

void KalWindow::OverlapCheck(OmbraTermin* edited, OmbraTermin* previous)
{
    // A null previous is passed on and means a new appointment, for which the check is not skipped
    // as unchanged.
    if (edited)
        WindowSave(*this)->OverlapCheck(*edited, previous);
}
int KalWindow::OverlapMessage(OmbraTermin* other, OmbraBenutzer* calendar)
{
    // A missing object or calendar gives 0, the same value as a No, and shows no message.
    return other && calendar ? WindowSave(*this)->OverlapMessage(*other, *calendar) : 0;
}
