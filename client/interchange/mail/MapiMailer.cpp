// MapiMailer: the client's mail through Simple MAPI (see MapiMailer.h).
#include "MapiMailer.h"

#include "ApplicationManager.h"
#include "KalDialogThunks.h"
#include "KalExportVCal.h"
#include "ObjectMail.h"
#include "OmbraAufgabeW.h"
#include "OmbraBenIdList.h"
#include "OmbraBenutzer.h"
#include "OmbraEreignisW.h"
#include "OmbraErinnerung.h"
#include "OmbraKalender.h"
#include "OmbraTerminW.h"
#include "ReminderMail.h"
#include "SimpleMapiTypes.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace simplemapi;

namespace {

// The order must match enum Entry, because the name at index i fills m_entries[i]: index 11 is
// "MAPISendMail" here and SendMail there. A name moved on its own would make calls go through the
// wrong function type.
const char* const EntryNames[] = {"MAPIAddress",     "MAPIDeleteMail",  "MAPIDetails",       "MAPIFindNext",
                                  "MAPIFreeBuffer",  "MAPILogoff",      "MAPILogon",         "MAPIReadMail",
                                  "MAPIResolveName", "MAPISaveMail",    "MAPISendDocuments", "MAPISendMail",
                                  "MAPIInitialize",  "MAPIUninitialize"};

// The caption of the address book: "Adressen auswählen" in the program's 8-bit text.
const char* const AddressCaption = "Adressen ausw\xE4hlen";

// The recurring object of the series that an object without its own date stands for: loaded
// from the file set by the object's id, or null.
template <class Recurring>
std::unique_ptr<OmbraObject> SeriesMaster(OmbraKalender* engine, int32_t id)
{
    // Recurring is chosen by the caller to fit the object's kind. Load answers 0 on success;
    // without an engine it is not tried. The caller owns the result.
    auto master = std::make_unique<Recurring>();
    if (!engine || master->Load(engine->GetFileSet(), id) != 0)
        return nullptr;
    return master;
}

}   // namespace

// Each step that fails ends the setup with m_loggedOn still 0, and the Send methods test that
// before they use the session.
MapiMailer::MapiMailer(HWND window, OmbraKalender* engine, int) : m_window(window), m_engine(engine)
{
    // This catches a name or enum value added on one side only; it cannot notice a wrong order.
    static_assert(sizeof EntryNames / sizeof EntryNames[0] == EntryCount);
    m_library = LoadLibraryA("MAPI32.DLL");
    if (!m_library)
        return;
    // An entry point that the library lacks stays null in the table, so each one is tested before
    // it is called.
    for (int i = 0; i < EntryCount; ++i)
        m_entries[i] = GetProcAddress(m_library, EntryNames[i]);
    if (!m_entries[Initialize])
        return;
    SaveDirectory();
    MapiInitInfo init = {0, 0};
    if (EntryAs<MapiInitializeFn>(m_entries[Initialize])(&init) == 0) {
        LHANDLE session = 0;
        if (m_entries[Logon] && EntryAs<MapiLogonFn>(m_entries[Logon])(ULONG_PTR(m_window), nullptr, nullptr,
                                                                       MAPI_LOGON_UI, 0, &session) == SUCCESS_SUCCESS) {
            m_session = session;
            m_loggedOn = 1;
        } else if (m_entries[Uninitialize]) {
            // A failed logon is balanced at once. The destructor uninitialises only when
            // m_loggedOn is set, so this does not happen twice.
            EntryAs<MapiUninitializeFn>(m_entries[Uninitialize])();
        }
    }
    RestoreDirectory();
}

// The teardown runs in the reverse order of the setup: logoff, uninitialise, then free the
// library. The library must go last because the entries point into it.
MapiMailer::~MapiMailer()
{
    if (m_session && m_entries[Logoff]) {
        SaveDirectory();
        EntryAs<MapiLogoffFn>(m_entries[Logoff])(m_session, ULONG_PTR(m_window), 0, 0);
        RestoreDirectory();
    }
    if (m_loggedOn && m_entries[Uninitialize]) {
        SaveDirectory();
        EntryAs<MapiUninitializeFn>(m_entries[Uninitialize])();
        RestoreDirectory();
    }
    if (m_library)
        FreeLibrary(m_library);
}

// There is one buffer for the saved path, so save and restore pairs must not be nested; that is
// why SendObject leaves the guard to its callers. If the query fails, the path is emptied and
// RestoreDirectory does nothing.
void MapiMailer::SaveDirectory()
{
    if (!GetCurrentDirectoryA(sizeof m_savedDirectory, m_savedDirectory))
        m_savedDirectory[0] = 0;
}

void MapiMailer::RestoreDirectory()
{
    if (m_savedDirectory[0])
        SetCurrentDirectoryA(m_savedDirectory);
}

INT_PTR MapiMailer::KalDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message != WM_COMMAND)
        return 0;
    switch (LOWORD(wParam)) {
    case IDOK:
        // The name is read before EndDialog, while the edit field still exists. Clearing it first
        // leaves an empty name if the read fails; the buffer holds at most 199 characters and the
        // final zero.
        m_recipientKal[0] = 0;
        GetDlgItemTextA(dialog, kMapiKalNameEdit, m_recipientKal, sizeof m_recipientKal);
        // The values 1 and 0 given to EndDialog are the answers that SendObject receives from
        // DialogBoxParamA.
        EndDialog(dialog, 1);
        return 1;
    case IDCANCEL: EndDialog(dialog, 0); return 1;
    default: return 0;
    }
}

int MapiMailer::SendTermin(const OmbraTermin* appointment, const OmbraBenutzer* kal, const String& uniqueId, long kalId,
                           int mode, int, int, int)
{
    if (!appointment || !m_loggedOn)
        return 0;
    // From here on there is no early return, so the directory is restored on every path, also when
    // the series object cannot be loaded and sent stays 0.
    SaveDirectory();
    int sent = 0;
    // Both conditions are needed: a recurring appointment is mailed as it is, even without a valid
    // date.
    if (!appointment->GetDatum().IsValid() && !appointment->IsWiederkehrend()) {
        if (auto master = SeriesMaster<OmbraTerminW>(m_engine, appointment->GetId()))
            sent = SendObject(*master, kal, uniqueId, kalId, mode, "Appointment.ics");
    } else {
        sent = SendObject(*appointment, kal, uniqueId, kalId, mode, "Appointment.ics");
    }
    RestoreDirectory();
    return sent;
}

int MapiMailer::SendEreignis(const OmbraEreignis* event, const OmbraBenutzer* kal, const String& uniqueId, long kalId,
                             int mode, int, int, int)
{
    if (!event || !m_loggedOn)
        return 0;
    SaveDirectory();
    int sent = 0;
    // The same choice as in SendTermin, made on the first day of the event.
    if (!event->GetVon().IsValid() && !event->IsWiederkehrend()) {
        if (auto master = SeriesMaster<OmbraEreignisW>(m_engine, event->GetId()))
            sent = SendObject(*master, kal, uniqueId, kalId, mode, "Event.ics");
    } else {
        sent = SendObject(*event, kal, uniqueId, kalId, mode, "Event.ics");
    }
    RestoreDirectory();
    return sent;
}

int MapiMailer::SendAufgabe(const OmbraAufgabe* task, const OmbraBenutzer* kal, const String& uniqueId, long kalId,
                            int mode, int, int, int)
{
    if (!task || !m_loggedOn)
        return 0;
    SaveDirectory();
    int sent = 0;
    // A task is judged by the day value and not by IsValid: a start value of 1 on a task that does
    // not recur leads to the OmbraAufgabeW of the same id, while any other value mails the task
    // itself.
    if (task->GetVon().GetValue() == 1 && !task->IsWiederkehrend()) {
        if (auto master = SeriesMaster<OmbraAufgabeW>(m_engine, task->GetId()))
            sent = SendObject(*master, kal, uniqueId, kalId, mode, "Task.ics");
    } else {
        sent = SendObject(*task, kal, uniqueId, kalId, mode, "Task.ics");
    }
    RestoreDirectory();
    return sent;
}

// The work runs in order: choose recipients (mode 1), write the attachment to a temporary file,
// send, clean up. Every exit after a step must release what that step made, the recipient buffer
// and the file.
int MapiMailer::SendObject(const OmbraObject& object, const OmbraBenutzer* kal, const String& uniqueId, long kalId,
                           int mode, const char* attachmentName)
{
    // The entries are checked before anything is opened. FreeBuffer is required only for mode 1,
    // because in mode 0 chosen stays null and freeChosen never calls it.
    if (!m_entries[SendMail] || (mode == 1 && (!m_entries[Address] || !m_entries[FreeBuffer])))
        return 0;
    lpMapiRecipDesc chosen = nullptr;
    ULONG chosenCount = 0;
    // The pointer is reset after the release, so a further call does nothing.
    auto freeChosen = [&] {
        if (chosen)
            EntryAs<MapiFreeBufferFn>(m_entries[FreeBuffer])(chosen);
        chosen = nullptr;
    };
    std::string subject, text;
    if (mode == 1) {
        const ULONG rc = EntryAs<MapiAddressFn>(m_entries[Address])(m_session, ULONG_PTR(m_window),
                                                                    const_cast<LPSTR>(AddressCaption), 2, nullptr, 0,
                                                                    nullptr, 0, 0, &chosenCount, &chosen);
        // A cancel or failure, and a choice of nobody, send nothing.
        if (rc != SUCCESS_SUCCESS || chosenCount == 0 || !chosen) {
            // The buffer may have been filled even though the count is 0, so it is released on
            // this path too.
            freeChosen();
            return 0;
        }
        m_recipientKal[0] = 0;
        const INT_PTR answer =
            DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kMapiKalDialog), ApplicationManager::mainwin,
                            &KalDialogThunk<MapiMailer, &MapiMailer::KalDialog>, reinterpret_cast<LPARAM>(this));
        // Only OK gives 1. Cancel gives 0 and a dialog that could not be opened gives -1, and both
        // end the mail here.
        if (answer != 1) {
            freeChosen();
            return 0;
        }
        subject = ObjectMailSubject;
        text = ObjectMailBody(m_recipientKal, uniqueId.GetS(), false);
    }

    char folder[261] = {}, file[MAX_PATH + 1] = {};
    // With the number 0 GetTempFileNameA creates the file as well as naming it, so every later
    // exit has to delete it.
    if (!GetTempPathA(260, folder) || !GetTempFileNameA(folder, "TDS", 0, file)) {
        freeChosen();
        return 0;
    }
    KalExportVCal writer;
    if (!writer.OpenFile(file, KalExportVCal::ICalendar20)) {
        // GetTempFileNameA made the file; it is not left behind.
        DeleteFileA(file);
        freeChosen();
        return 0;
    }
    int written = 0;
    // The casts rely on the kind that the object reports. For a kind not listed, written stays 0
    // and the block below removes the file and answers 0.
    switch (object.GetKalObjectType()) {
    case KalObjectTermin:
    case KalObjectTerminW:
        written = writer.WriteTermin(static_cast<const OmbraTermin&>(object), kal, uniqueId, int32_t(kalId));
        break;
    case KalObjectEreignis:
    case KalObjectEreignisW:
        written = writer.WriteEreignis(static_cast<const OmbraEreignis&>(object), kal, uniqueId, int32_t(kalId));
        break;
    case KalObjectAufgabe:
    case KalObjectAufgabeW:
        written = writer.WriteAufgabe(static_cast<const OmbraAufgabe&>(object), kal, uniqueId, int32_t(kalId));
        break;
    default: break;
    }
    // CloseFile stands first so that it also runs after a failed write; the file has to be closed
    // before it can be deleted or attached.
    if (!(writer.CloseFile() && written)) {
        DeleteFileA(file);
        freeChosen();
        return 0;
    }

    // The position -1 means that the attachment has no set place in the text. The mail shows
    // attachmentName instead of the temporary file's name.
    MapiFileDesc attachment = {0, 0, ULONG(-1), file, const_cast<LPSTR>(attachmentName), nullptr};
    MapiMessage message = {};
    // The message only points at subject, text, chosen and attachment, so all of them must live
    // until MAPISendMail returns.
    message.lpszSubject = subject.data();
    message.lpszNoteText = text.data();
    message.nRecipCount = mode == 1 ? chosenCount : 0;
    message.lpRecips = mode == 1 ? chosen : nullptr;
    message.nFileCount = 1;
    message.lpFiles = &attachment;
    const ULONG rc = EntryAs<MapiSendMailFn>(m_entries[SendMail])(m_session, ULONG_PTR(m_window), &message,
                                                                  mode == 1 ? 0 : MAPI_DIALOG, 0);
    // The cleanup is the same whether or not the send succeeded, and it waits until here because
    // the send reads both the file and the recipients.
    DeleteFileA(file);
    freeChosen();
    return rc == SUCCESS_SUCCESS ? 1 : 0;
}

int MapiMailer::SendErinnerung(const OmbraErinnerung* reminder, const OmbraBenIdList& kals)
{
    return SendErinnerung(reminder, nullptr, kals);
}

int MapiMailer::SendErinnerung(const OmbraErinnerung* reminder, const char* extraAddresses, const OmbraBenIdList& kals)
{
    if (!reminder || !m_engine)
        return 0;
    // The recipients: the reminder's own addresses first (their count tells where the
    // calendars' addresses begin).
    String own;
    // Counts by asking for index 0, 1, 2 and so on until GetEMail answers 0: with two addresses,
    // index 2 fails and ownCount is 2.
    int ownCount = 0;
    while (reminder->GetEMail(ownCount, own))
        ++ownCount;
    const std::vector<std::string> recipients =
        ReminderRecipients(*reminder, extraAddresses ? extraAddresses : "", &kals, *m_engine);
    // Tested before the logon, so that a reminder with nobody to write to counts as done even
    // where mail does not work.
    if (recipients.empty())
        return 1;
    if (!m_loggedOn || !m_entries[ResolveName] || !m_entries[SendMail] || !m_entries[FreeBuffer])
        return 0;
    std::unique_ptr<OmbraObject> object = m_engine->GetObjectById(reminder->GetObjectId());
    if (!object)
        return 0;
    const ReminderMailText texts = ComposeReminderMail(*reminder, *object);
    // Copies, because MAPI takes pointers to writable text and texts is const.
    std::string subject = texts.subject, body = texts.body;

    SaveDirectory();
    std::vector<lpMapiRecipDesc> resolved;
    bool failed = false;
    for (size_t i = 0; i < recipients.size(); ++i) {
        // After a failure among the reminder's own addresses the rest of them are not tried.
        if (failed && i < size_t(ownCount))
            continue;
        std::string name = recipients[i];
        lpMapiRecipDesc r = nullptr;
        if (EntryAs<MapiResolveNameFn>(m_entries[ResolveName])(m_session, ULONG_PTR(m_window), name.data(), 0, 0, &r) !=
                SUCCESS_SUCCESS ||
            !r) {
            failed = true;
            continue;
        }
        // Each resolved recipient is a separate MAPI buffer, so the pointers are kept to be
        // released one by one.
        resolved.push_back(r);
    }
    int sent = 0;
    if (!failed) {
        std::vector<MapiRecipDesc> to;
        // MAPISendMail needs one continuous array, so the descriptors are copied into it. The
        // copies still point to names and addresses inside MAPI's buffers, which therefore must
        // not be released before the send.
        for (lpMapiRecipDesc r : resolved) {
            MapiRecipDesc copy = *r;
            copy.ulRecipClass = MAPI_TO;
            to.push_back(copy);
        }
        MapiMessage message = {};
        message.lpszSubject = subject.data();
        message.lpszNoteText = body.data();
        message.nRecipCount = ULONG(to.size());
        message.lpRecips = to.data();
        sent = EntryAs<MapiSendMailFn>(m_entries[SendMail])(m_session, ULONG_PTR(m_window), &message, 0, 0) ==
                       SUCCESS_SUCCESS
                   ? 1
                   : 0;
    }
    // Runs after a failure too, so the recipients that did resolve are released even when no mail
    // goes out.
    for (lpMapiRecipDesc r : resolved)
        EntryAs<MapiFreeBufferFn>(m_entries[FreeBuffer])(r);
    RestoreDirectory();
    return sent;
}
