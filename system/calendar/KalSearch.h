#pragma once
// KalSearch: the criteria and the running state of one search over the calendars, run by
// OmbraKalender::StartSearch and OmbraKalender::WeiterSuchen (OmbraKalenderSearch.cpp).
//
// The record is public data. The desktop dialogs and the web pages know the same fields under
// two sets of names; both name the same storage (the second set are references into the
// first), so a dialog and a page can share a record and copies stay independent:
//   What = SearchFor, From = StartDate, Text = SearchText, Typ = TypeFilter,
//   Erledigt = CompletedFilter, Privat = PrivateFilter, Notiz = NoteFilter,
//   NotizText = NoteText, Kals = LocalKalIds, FreeDuration = Duration,
//   FreeFlags = FreeTimeFlags, FreeBetweenStart = FreeFrom, FreeBetweenEnd = FreeTo,
//   Zone = HolidayZone, Bundesland = HolidayState.
//
// ---- Kinds (What) -----------------------------------------------------------------------------
//   0 appointments, 1 events, 2 tasks, 3 overlapping appointments, 10 free time. Any other
//   value finds nothing.
//
// ---- Object searches (What 0 to 3) ------------------------------------------------------------
//   A hit is a new object the caller owns. Every object is one hit at most: a single object
//   where it lies; a recurring one on its first occurrence (positioned with SetDatumW; a
//   recurring appointment also carries that day as its date) that does not end before From
//   and meets the completion criterion. What 3 (overlapping appointments) looks at the
//   OverlapDays (365) days from From and gives one hit per appointment (or occurrence) that
//   overlaps in time another appointment of a searched calendar on the same day.
//   Hits come in the order of their day (single appointments on their day, events on their
//   first day, tasks on their first day, else their due day), then start time, then id; tasks
//   without any date come last. An object is found from From on: when its last day (an
//   occurrence's) is not before From; a task without any date always.
//   Criteria, all of which must hold:
//     Kals: some calendar of the object's list is in Kals (an empty Kals finds nothing) and
//       the login may see the object there: administrator or the view bit of its family, and
//       for a private object the private bit (0x400, 0x800, 0x1000) as well. ServerKalIds
//       names calendars of other installations, which this engine does not reach: ignored.
//     Text: empty, or a part of the object's text; NotizText likewise of the note when Notiz
//       is 1. Letters compare without regard to case (ASCII and Latin-1).
//     Typ -1 or the object's type; Erledigt -1, 0 not done, 1 done (a recurring object's mark
//       of the occurrence found); Privat -1, 0 or 1; Notiz -1, 0 without a note, 1 with one.
//     AskOpen, AskAccepted, AskDenied: when any is set, a calendar of Kals (where the login
//       may see the object) must carry a mark of a set state (1 open, 2 accepted, 3 denied),
//       set by AskLogin when that is not 0.
//   Invalid 1 (a form with errors) finds nothing.
//
// ---- Free time (What 10; KalFreeTime.h has the rules) --------------------------------------------
//   Each WeiterSuchen looks at DaysPerStep days (30) from the position (From, FromTime) and
//   answers the first free time there as a new appointment (date, start, end; its calendar
//   list the searched calendars, the first of them first), or null with DaysSearched = the
//   days looked at; the position then lies behind them and the next call goes on from there.
//
// ---- State ------------------------------------------------------------------------------------------
//   From, FromTime, FromPos: the position reached. An object search moves From, FromTime and
//   FromPos to the day, start time and id of each hit it gives (read back by nobody: an
//   object search always starts at the beginning of From). A free-time search reads and
//   moves From and FromTime (FromPos stays 0).
//   Progress, ProgressMax: objects looked at and to look at (free time: days). After a start
//   ProgressMax is at least 1 (a window may offer "search next" while it is not 0). Both 0
//   means "not started": WeiterSuchen then starts the search itself from the position, so a
//   caller restarts a search by setting the position, clearing both counters and dropping
//   the pending hits (ClearPending); the desktop search dialog's OK clears both.
//   Pending: the hits found and not yet given out.
//   Ende 1: StartSearch only releases the search (drops the pending hits, counters 0).
//
// ---- Stream (KalSearchStream.cpp) -------------------------------------------------------------------
//   The client interface carries a search between the client and the worker as a byte stream:
//   GetStreamSize (version), FillStream (buffer, version), ReadFromStream (cursor, remaining,
//   version), in the manner of the object stream (KalObjectStream.h): little-endian, an int32
//   is 4 bytes, a date its XDatum value and a time its XTime value as int32; a text an int32
//   length L (0 .. 32767) and L 8-bit characters without a terminator; a calendar list an int32
//   count n (0 .. KalSearchStreamMaxCalendars) and n entries of three int32 (calendar id,
//   confirmation state, login of the mark). The stream records neither its length nor the
//   session's version; the layout is the same for versions 1 to 3.
//     0   int32 format word, 1 (KalSearchStreamFormat)
//     4   What   8 From   12 FromTime   16 FromPos
//     20  text Text
//         Typ, Erledigt, Privat, Notiz (int32 each)
//         text NotizText
//         list Kals, list ServerKalIds
//         AskOpen, AskAccepted, AskDenied, AskLogin,
//         FreeFlags, FreeBetweenStart, FreeBetweenEnd, FreeDuration, DaysPerStep, DaysSearched,
//         OverlapDays, Invalid, Zone, Bundesland, HolidayExtra, Ende, Progress, ProgressMax
//   Size: 124 + L(Text) + L(NotizText) + 12 * (n(Kals) + n(ServerKalIds)).
//   The pending hits do not travel. Words are carried as they are (the engine judges them).
//   GetStreamSize gives -1 and FillStream writes nothing and returns null when a list holds
//   more than KalSearchStreamMaxCalendars entries; otherwise FillStream writes exactly
//   GetStreamSize bytes and returns the pointer behind them.
//   ReadFromStream returns 1 on success, with the cursor moved behind the search, the
//   remaining length lowered by the same count, the record replaced and the pending hits
//   dropped (as an assignment does); bytes behind the search are left to the caller. It
//   returns 0, changing nothing (cursor, length and record), for a version outside 1 .. 3, a
//   null cursor, a negative length, a stream that ends early, a format word other than 1, a
//   text length outside 0 .. 32767 or a text holding a 0 byte, a list count outside
//   0 .. KalSearchStreamMaxCalendars, and a list with an id of 0 or less or one id twice.
//   The reason is given in *error when error is not null (KalSearchStreamErrorText).
#include <cstdint>
#include <memory>
#include <vector>

#include "OmbraBenIdList.h"
#include "OmbraObject.h"
#include "String.h"
#include "XDatum.h"
#include "XTime.h"

struct KalSearchData {
    int32_t What = 0;
    XDatum From;
    XTime FromTime;
    int32_t FromPos = 0;
    String Text;
    int32_t Typ = -1;
    int32_t Erledigt = -1;
    int32_t Privat = -1;
    int32_t Notiz = -1;
    String NotizText;
    OmbraBenIdList Kals;
    OmbraBenIdList ServerKalIds;
    int32_t AskOpen = 0;
    int32_t AskAccepted = 0;
    int32_t AskDenied = 0;
    int32_t AskLogin = 0;
    // Free time: bit 0x1 only in the morning (before 12:00), 0x2 only in the afternoon (from
    // 12:00; both bits: no restriction), 0x4 Monday .. 0x100 Sunday, 0x200 only on the
    // marked weekdays.
    int32_t FreeFlags = 0;
    XTime FreeBetweenStart;
    XTime FreeBetweenEnd;
    int32_t FreeDuration = 30;   // minutes; below 1 counts as 1, above 1440 as 1440
    int32_t DaysPerStep = 30;    // days one free-time step looks at (below 1 counts as 30)
    int32_t DaysSearched = 0;    // days the last free-time step looked at
    int32_t OverlapDays = 365;   // days an overlap search looks at (below 1 counts as 365)
    int32_t Invalid = 0;
    int32_t Zone = 10;
    int32_t Bundesland = 0;
    int32_t HolidayExtra = 0;   // third holiday word of the constructor: kept, not read
    int32_t Ende = 0;
    int32_t Progress = 0;
    int32_t ProgressMax = 0;
};

// The format word at the head of a search stream, and the longest calendar list it carries.
constexpr int32_t KalSearchStreamFormat = 1;
constexpr int32_t KalSearchStreamMaxCalendars = 32767;

// Why ReadFromStream refused a search stream.
enum class KalSearchStreamError {
    None = 0,
    BadArguments,    // version outside 1 .. 3, null cursor or negative length
    Truncated,       // the stream ends before the search does
    BadFormat,       // the format word is not KalSearchStreamFormat
    BadTextLength,   // a text length outside 0 .. 32767
    TextHasZero,     // a text holds a 0 byte
    BadListCount,    // a list count outside 0 .. KalSearchStreamMaxCalendars
    BadListEntry,    // a calendar id of 0 or less, or one id twice
    OutOfMemory,
};

// A short English description of the reason ("" for None).
const char* KalSearchStreamErrorText(KalSearchStreamError error);

class KalSearch : public KalSearchData {
public:
    // zone and state: the holiday country and state (the desktop passes 10, 0, 1, the web
    // 10, 0, 0); extra is kept as HolidayExtra.
    KalSearch(int32_t zone = 10, int32_t state = 0, int32_t extra = 0)
    {
        Zone = zone;
        Bundesland = state;
        HolidayExtra = extra;
    }
    // Copies the criteria and the position, not the pending hits.
    KalSearch(const KalSearch& other) : KalSearchData(other) {}
    KalSearch& operator=(const KalSearch& other)
    {
        if (this != &other) {
            KalSearchData::operator=(other);
            Pending.clear();
        }
        return *this;
    }
    ~KalSearch() = default;

    void ClearPending() { Pending.clear(); }

    std::vector<std::unique_ptr<OmbraObject>> Pending;

    // The desktop names of the same fields.
    int32_t& SearchFor = What;
    XDatum& StartDate = From;
    String& SearchText = Text;
    int32_t& TypeFilter = Typ;
    int32_t& CompletedFilter = Erledigt;
    int32_t& PrivateFilter = Privat;
    int32_t& NoteFilter = Notiz;
    String& NoteText = NotizText;
    OmbraBenIdList& LocalKalIds = Kals;
    int32_t& Duration = FreeDuration;
    int32_t& FreeTimeFlags = FreeFlags;
    XTime& FreeFrom = FreeBetweenStart;
    XTime& FreeTo = FreeBetweenEnd;
    int32_t& HolidayZone = Zone;
    int32_t& HolidayState = Bundesland;

    // The search as a byte stream (see "Stream" above).
    int32_t GetStreamSize(int version) const;
    unsigned char* FillStream(unsigned char* buffer, int version) const;
    int ReadFromStream(const unsigned char*& cursor, int32_t& remaining, int version,
                       KalSearchStreamError* error = nullptr);
};
