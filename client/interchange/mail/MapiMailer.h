#pragma once
// MapiMailer: the desktop client's mail through Simple MAPI ("MAPI32.DLL", loaded by name at
// run time). Win32 only.
//
// A caller makes one mailer for one piece of work on its own stack, with the window that owns
// MAPI's dialogs and its calendar engine, sends, and destroys it; the logon lasts as long as the
// object. The constructor loads the library, looks up its 14 entry points ("MAPIAddress",
// "MAPIDeleteMail", "MAPIDetails", "MAPIFindNext", "MAPIFreeBuffer", "MAPILogoff",
// "MAPILogon", "MAPIReadMail", "MAPIResolveName", "MAPISaveMail", "MAPISendDocuments",
// "MAPISendMail", "MAPIInitialize", "MAPIUninitialize"), initialises Simple MAPI ({version 0,
// flags 0}) and logs on to the default profile with the logon dialog allowed (MAPI_LOGON_UI).
// A mailer whose library, initialisation or logon failed is still valid: its object mails
// answer 0, its reminder mail 0 (1 when it has nobody to send to); it shows no message itself.
// The destructor logs off, uninitialises and frees the library.
//
// Calls, with the forms that older callers use mapped by defaulted parameters:
//   - the constructor's third parameter (a flag that every caller passes as 0) is taken and
//     ignored: every mailer logs on with the logon dialog allowed;
//   - SendTermin / SendEreignis / SendAufgabe take three trailing numbers that every caller
//     passes as 0; they are ignored;
//   - SendErinnerung takes the extra address list (one address a line, or null) as an optional
//     second argument; the client's reminder thread passes none.
//
// Object mails (mode 1, the object mail that the other installation's worker imports; mode 0,
// a plain mail that the user completes in the mail program's send dialog):
//   - An appointment without a date (an event without a first day, a task whose start date has
//     the day value 1) that is not itself recurring stands for its series: the recurring object
//     of the same id is loaded from the engine's file set and mailed instead (the object handed
//     in stays as it is). When that object cannot be loaded, nothing is sent (0).
//   - Mode 1: the user picks the recipients in MAPI's address book (caption "Adressen
//     auswählen"; a cancel, a failure or no recipient at all sends nothing), then names the
//     calendar at the recipient in dialog 182 (owned by the framework's main window; "&Cancel"
//     sends nothing). Subject "Tidora Object --will be processed automatically--", the text of
//     the object mail (ObjectMail.h) with that calendar name and the unique id, no deletion line.
//   - Mode 0: empty subject, empty text, no recipients, MAPI_DIALOG.
//   - One attachment: the object written by KalExportVCal as iCalendar 2.0 into a new temporary
//     file ("TDS" prefix), shown as "Appointment.ics", "Event.ics" or "Task.ics"; the file is
//     deleted after the send, and on a failed write.
//   - Result 1 when MAPISendMail answered success, else 0.
// Reminder mail (SendErinnerung): the recipients and texts of the system's reminder mail
// (ReminderMail.h, shared with the worker): the reminder's own addresses, then the extra list,
// then the reminder address of each listed calendar's owner. None: 1 without sending. Each is
// resolved with MAPIResolveName; the reminder's own addresses stop at their first failure, the
// calendars' addresses all are tried; any failure sends nothing (0). Otherwise one mail with
// every recipient as "to", no dialog, no attachment: 1 when MAPISendMail answered success. A
// reminder whose object no longer exists sends nothing (0).
//
// Every group of MAPI calls (logon, logoff, uninitialisation, each send) runs between saving
// the current directory and setting it back, so the program's folder stays its current
// directory whatever the mail program does meanwhile.
//
// A mailer belongs to the thread that made it; no lock is taken.
#include <windows.h>

#include <cstdint>
#include <string>

#include "String.h"

class OmbraAufgabe;
class OmbraBenIdList;
class OmbraBenutzer;
class OmbraEreignis;
class OmbraErinnerung;
class OmbraKalender;
class OmbraObject;
class OmbraTermin;

// The dialog in which the user names the calendar at the recipient (template in MapiMailer.rc).
constexpr int kMapiKalDialog = 182;
constexpr int kMapiKalNameEdit = 1009;

class MapiMailer {
public:
    MapiMailer(HWND window, OmbraKalender* engine, int flag = 0);
    virtual ~MapiMailer();
    MapiMailer(const MapiMailer&) = delete;
    MapiMailer& operator=(const MapiMailer&) = delete;

    int SendTermin(const OmbraTermin* appointment, const OmbraBenutzer* kal, const String& uniqueId, long kalId,
                   int mode, int = 0, int = 0, int = 0);
    int SendEreignis(const OmbraEreignis* event, const OmbraBenutzer* kal, const String& uniqueId, long kalId, int mode,
                     int = 0, int = 0, int = 0);
    int SendAufgabe(const OmbraAufgabe* task, const OmbraBenutzer* kal, const String& uniqueId, long kalId, int mode,
                    int = 0, int = 0, int = 0);
    int SendErinnerung(const OmbraErinnerung* reminder, const OmbraBenIdList& kals);
    int SendErinnerung(const OmbraErinnerung* reminder, const char* extraAddresses, const OmbraBenIdList& kals);

    // 1 after a successful initialisation and logon.
    int IsLoggedOn() const { return m_loggedOn; }

    // Dialog 182's handler (reached through the client's dialog trampoline).
    INT_PTR KalDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

private:
    enum Entry {
        Address,
        DeleteMail,
        Details,
        FindNext,
        FreeBuffer,
        Logoff,
        Logon,
        ReadMail,
        ResolveName,
        SaveMail,
        SendDocuments,
        SendMail,
        Initialize,
        Uninitialize,
        EntryCount
    };

    // The directory guard around a group of MAPI calls.
    void SaveDirectory();
    void RestoreDirectory();
    // The object mail of any kind; attachmentName by kind.
    int SendObject(const OmbraObject& object, const OmbraBenutzer* kal, const String& uniqueId, long kalId, int mode,
                   const char* attachmentName);

    int m_loggedOn = 0;
    HMODULE m_library = nullptr;
    HWND m_window = nullptr;
    ULONG_PTR m_session = 0;
    char m_savedDirectory[300] = {};
    FARPROC m_entries[EntryCount] = {};
    OmbraKalender* m_engine = nullptr;
    char m_recipientKal[200] = {};
};
