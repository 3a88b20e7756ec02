// The openers' table and the calendar window's members that call through it (see
// KalWindowOpeners.h), with the stand-ins used until each opener's own issue installs it.
#include "KalWindowOpeners.h"

#include "ClientTexts.h"
#include "KalWindow.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"
#include "ResString.h"

namespace {

// The table is a function-local static, so it is built on the first call; an installer that runs
// during another file's static initialisation still finds it constructed. Its entries start as
// empty std::function objects, which test false, and that test is how the members below choose
// their fallback.
KalWindowOpeners& Installed()
{
    static KalWindowOpeners openers;
    return openers;
}

const char* SheetName(KalObjectType kind)
{
    switch (kind) {
    case KalObjectTermin: return "The property sheet of appointments";
    case KalObjectTerminW: return "The property sheet of recurring appointments";
    case KalObjectAufgabe: return "The property sheet of tasks";
    case KalObjectAufgabeW: return "The property sheet of recurring tasks";
    case KalObjectEreignis: return "The property sheet of events";
    // Catches the recurring events and also any value outside the other five, so the message
    // always has a name to show.
    default: return "The property sheet of recurring events";
    }
}

// The first calendar linked to another installation that the save touches: the stored copy's
// link, else the first linked calendar of the new state's list.
int32_t LinkedCalendarOf(OmbraKalender& engine, const OmbraObject* stored, const OmbraObject* neu)
{
    // The stored copy's link wins over the list: with a link of 12 the answer is 12, whatever
    // calendars the new state names.
    if (stored && stored->GetLinkedKalId() != 0)
        return stored->GetLinkedKalId();
    // A deletion has no new state, so without a stored link it answers 0.
    if (!neu)
        return 0;
    const OmbraBenIdList& list = neu->GetIdList();
    for (int i = 0; i < list.GetCount(); ++i) {
        OmbraBenutzer* kal = engine.GetBenutzer(list[i]);
        // An id the engine does not resolve gives null and is passed over; a non-empty server name
        // is what marks a calendar as linked.
        if (kal && kal->GetServerName().Length() > 0)
            return kal->GetId();
    }
    return 0;
}

// Opens a launching opener, or says that it is not there yet.
void Launch(KalWindow& window, const std::function<void(KalWindow&)>& opener, const char* what)
{
    // Calling an empty std::function would throw std::bad_function_call, hence the test first.
    if (opener)
        opener(window);
    else
        window.ShowNotAvailable(what);
}

}   // namespace

// The reference is to the live table, and the members read it anew at each call, so a changed
// entry takes effect from the next command on.
KalWindowOpeners& GetKalWindowOpeners()
{
    return Installed();
}

// Replaces the whole table: entries left empty in the argument also clear those installed before.
// To set a single entry, assign it through GetKalWindowOpeners.
void SetKalWindowOpeners(const KalWindowOpeners& openers)
{
    Installed() = openers;
}

void KalWindow::ShowNotAvailable(const char* what)
{
    MessageBoxA(m_hwnd, FormatResString(Instance(), IDS_NOT_AVAILABLE, {what}).c_str(),
                LoadResString(Instance(), IDS_NOT_AVAILABLE_CAPTION).c_str(), MB_ICONINFORMATION);
}

// ---- the guarded saves -------------------------------------------------------------------------

int KalWindow::SaveChecked(int32_t kind, OmbraObject* stored, OmbraObject* neu, int32_t* out)
{
    // Cleared before anything can fail, so a refusal in the fallback save below leaves 0 here.
    if (out)
        *out = 0;
    const KalWindowOpeners& openers = GetKalWindowOpeners();
    // An installed save takes over completely: the busy scope and the refresh bracket below do not
    // surround it.
    if (openers.saveChecked)
        return openers.saveChecked(*this, kind, stored, neu, out);
    // Keeps this object alive until the call returns, even if the window goes meanwhile; members
    // are still used after the save and the message box.
    KalBusyScope busy(*this);
    SuspendRefresh();
    std::vector<KalSaveProblem> problems;
    int stored1 = m_kalender.SaveObjectWithAll(kind, stored, neu, 1, 1, 1, 1, problems);
    // Resumed before the result is looked at, so the refusal path and the success path both leave
    // the suspension balanced.
    ResumeRefresh();
    if (!stored1) {
        // Without a window the box is left out, but the caller still gets -1.
        if (m_hwnd)
            MessageBoxA(m_hwnd, LoadResString(Instance(), IDS_SAVE_REFUSED).c_str(),
                        LoadResString(Instance(), IDS_ATTENTION).c_str(), MB_ICONHAND);
        return -1;
    }
    if (out)
        *out = LinkedCalendarOf(m_kalender, stored, neu);
    return 1;
}

int KalWindow::SaveTerminChecked(OmbraTermin* stored, OmbraTermin* neu, int32_t* out)
{
    // The kind comes from the object itself, the new state before the stored copy, so a deletion
    // takes it from the stored one. The constant serves only when both are null.
    const OmbraTermin* any = neu ? neu : stored;
    int32_t kind = any ? any->GetKalObjectType() : KalObjectTermin;
    return SaveChecked(kind, stored, neu, out);
}

int KalWindow::SaveEreignisChecked(OmbraEreignis* stored, OmbraEreignis* neu, int32_t* out)
{
    const OmbraEreignis* any = neu ? neu : stored;
    int32_t kind = any ? any->GetKalObjectType() : KalObjectEreignis;
    return SaveChecked(kind, stored, neu, out);
}

int KalWindow::SaveAufgabeChecked(OmbraAufgabe* stored, OmbraAufgabe* neu, int32_t* out)
{
    const OmbraAufgabe* any = neu ? neu : stored;
    int32_t kind = any ? any->GetKalObjectType() : KalObjectAufgabe;
    return SaveChecked(kind, stored, neu, out);
}

// ---- the property sheets -----------------------------------------------------------------------

int32_t KalWindow::EditSheet(OmbraObject& object, const char* text, int source, int isNew)
{
    const KalWindowOpeners& openers = GetKalWindowOpeners();
    if (openers.editSheet)
        return openers.editSheet(*this, object, text, source, isNew);
    // The 0 that follows is the same answer as a cancelled sheet, so callers need no separate
    // case.
    ShowNotAvailable(SheetName(object.GetKalObjectType()));
    return 0;
}

int32_t KalWindow::EditTermin(OmbraTermin* a, const char* text, int source, int isNew)
{
    // EditSheet takes a reference, so null must be stopped here; it answers 0 like a cancel. Only
    // this member passes text and source on.
    return a ? EditSheet(*a, text, source, isNew) : 0;
}
int32_t KalWindow::EditTerminW(OmbraTerminW* a, int isNew)
{
    return a ? EditSheet(*a, nullptr, 0, isNew) : 0;
}
int32_t KalWindow::EditEreignis(OmbraEreignis* e, int isNew)
{
    return e ? EditSheet(*e, nullptr, 0, isNew) : 0;
}
int32_t KalWindow::EditEreignisW(OmbraEreignisW* e, int isNew)
{
    return e ? EditSheet(*e, nullptr, 0, isNew) : 0;
}
int32_t KalWindow::EditAufgabe(OmbraAufgabe* t, int isNew)
{
    return t ? EditSheet(*t, nullptr, 0, isNew) : 0;
}
int32_t KalWindow::EditAufgabeW(OmbraAufgabeW* t, int isNew)
{
    return t ? EditSheet(*t, nullptr, 0, isNew) : 0;
}

// ---- the openers of the dialog launching -------------------------------------------------------

void KalWindow::EditKalender()
{
    Launch(*this, GetKalWindowOpeners().editKalender, "The calendars dialog");
}
void KalWindow::EditArbeitszeit()
{
    Launch(*this, GetKalWindowOpeners().editArbeitszeit, "The working-times dialog");
}
void KalWindow::EditFeiertage()
{
    Launch(*this, GetKalWindowOpeners().editFeiertage, "The holidays dialog");
}
void KalWindow::EditKalSelections()
{
    Launch(*this, GetKalWindowOpeners().editKalSelections, "The predefined calendar selections dialog");
}
void KalWindow::EditViewSettings()
{
    Launch(*this, GetKalWindowOpeners().editViewSettings, "The display properties");
}
void KalWindow::DeleteOlder()
{
    Launch(*this, GetKalWindowOpeners().deleteOlder, "Deleting old entries");
}
void KalWindow::SearchFreeTime()
{
    Launch(*this, GetKalWindowOpeners().searchFreeTime, "The search for free time");
}

void KalWindow::Search(int mode)
{
    // Launch takes openers with the window as sole argument; the extra mode is why the test is
    // repeated here.
    const KalWindowOpeners& openers = GetKalWindowOpeners();
    if (openers.search)
        openers.search(*this, mode);
    else
        ShowNotAvailable("The search dialog");
}

void KalWindow::ApplyKalSelection(int32_t selectionId)
{
    // Nothing is reloaded after the call, because the opener has to reload the panes itself.
    const KalWindowOpeners& openers = GetKalWindowOpeners();
    if (openers.applyKalSelection)
        openers.applyKalSelection(*this, selectionId);
    else
        ShowNotAvailable("Applying a predefined calendar selection");
}
