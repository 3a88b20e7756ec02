#pragma once
// MapiMailer: the desktop client's mail through Simple MAPI. Win32 only.
//
// PLACEHOLDER until the MAPI mailer itself is built: it loads nothing and logs on to nothing;
// every send answers 0 (not sent), nothing pretends to send, and IsAvailable answers false, so
// that a caller can tell the user, after its own failure message, that mail is not available
// yet. The calls are those the client makes: the constructor with the owner window and the
// caller's calendar engine (the flag of the older interface, always 0, is taken and ignored),
// the three object mails and the reminder mail.
#include <windows.h>

#include "String.h"

class OmbraAufgabe;
class OmbraBenIdList;
class OmbraBenutzer;
class OmbraEreignis;
class OmbraErinnerung;
class OmbraKalender;
class OmbraTermin;

class MapiMailer {
public:
    MapiMailer(HWND window, OmbraKalender* engine, int flag = 0);
    virtual ~MapiMailer();
    MapiMailer(const MapiMailer&) = delete;
    MapiMailer& operator=(const MapiMailer&) = delete;

    // Mode 1: the object mail to the calendar at another installation; 0: a plain mail.
    int SendTermin(const OmbraTermin* appointment, const OmbraBenutzer* kal, const String& uniqueId, long kalId,
                   int mode);
    int SendEreignis(const OmbraEreignis* event, const OmbraBenutzer* kal, const String& uniqueId, long kalId,
                     int mode);
    int SendAufgabe(const OmbraAufgabe* task, const OmbraBenutzer* kal, const String& uniqueId, long kalId, int mode);
    // The reminder mail to the reminder's addresses and the reminder addresses of the calendars.
    int SendErinnerung(const OmbraErinnerung* reminder, const OmbraBenIdList& kals);

    // Whether mail can be sent by this program at all (false for the placeholder).
    static bool IsAvailable() { return false; }

private:
    HWND m_window;
    OmbraKalender* m_engine;
};
