#pragma once
// One HotSync of the conduit (OpenConduit): the calendar and the login from the settings, the
// registration with the Sync Manager and the handheld user's id (the partner id), then the
// Datebook records and the ToDo records, each database in three steps: the handheld pass
// (PalmRecordSync.h) over the records read, the desktop pass and the deleted-object pass
// (PalmDesktopPass.h). A database's modified marks are reset only when its passes went through;
// the partner's HandheldPartnerTable row takes the calendar id only when both did.
//
// A fast synchronisation (sync type 0) reads only the records modified on the handheld; it
// becomes a slow one (every record) when the partner row's calendar id is not the calendar's:
// on the first synchronisation with a handheld and whenever the calendar changed since the last
// complete one.
//
// The result says how the run went (ConduitResult): 0 only when everything went through; the
// HotSync log says what went wrong.
#include "PalmSyncTypes.h"

#include <cstdint>

class OmbraKalender;

enum ConduitResult : long {
    ConduitOk = 0,
    ConduitNoFramework = 1,    // the framework or the calendar data could not be started
    ConduitBadCalendar = 2,    // string 1: no such calendar, or one of another server
    ConduitLoginFailed = 3,    // string 2
    ConduitNoConnection = 4,   // registration or the user's id failed
    ConduitNoDatebook = 5,     // "DatebookDB" could not be opened
    ConduitNoToDo = 6,         // "ToDoDB" could not be opened
    ConduitIncomplete = 7,     // a read, write or delete on the handheld failed
};

// The run on an engine of the started framework, for workstation platz.
long RunConduitSession(OmbraKalender& engine, long platz, const PalmSyncProperties* properties);

// The calendar id the settings name, or the first calendar's when they name none that exists.
int32_t ConduitCalendarId(OmbraKalender& engine, int32_t stored);
