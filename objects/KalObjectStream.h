#pragma once
// KalObjectStream: the one binary form of a calendar object.
//
// Every place where an object leaves its program carries this form: the handheld packets, the
// clipboard formats "QuOmbra-Object" and "QuOmbra-Aufgabe", and the client interface between
// the desktop client and the worker. Each object class writes and reads its own stream with
// GetStreamSize, FillStream and ReadFromStream (OmbraObject.h). The stream records neither its
// length nor its version; the reader is told both.
//
// General rules
//   - A block is 0x10, a block id (KalStreamBlock) and its content, and ends with 0x00. The
//     blocks of base classes and parts nest inside the block of the class.
//   - Integers are little-endian: int32 4 bytes, int16 2 bytes. Dates are the XDatum day number,
//     times the XTime value, each as int32.
//   - A text is an int32 length and that many 8-bit characters, without a terminator.
//
// Class blocks (B1 = block 1 below, B4 = block 4 below; "text" as above)
//   5  task:        10 05 B1 Von Bis LastErledigtWied Typ AlarmBis int16:Erledigt text1 text2
//                   [Prioritaet, version 3 or more] 00
//   6  event:       10 06 B1 Von Bis LastErledigtWied int16:Typ int16:Erledigt text1 text2 00
//   7  appointment: 10 07 B1 Datum Von Bis [unless short form: LastErledigtWied int16:Gelesen
//                   int16:Typ int16:Erledigt text1 text2] 00
//   8, 9, 10 recurring task, appointment, event: 10 id, the whole block 5, 7 or 6, B4, 00
//
// Block 1, object head (P = 4 for version 2 or more, else 0; n list length; N note length)
//   0      10 01 00
//   3      int32 private mark (version 2 or more only)
//   3+P    head word 1         = object id                      (OmbraObject::GetId)
//   7+P    head word 2         = linked-calendar id             (OmbraObject::GetLinkedKalId)
//   11+P   10 02               block 2, the common part, begins
//   13+P   common word 1       = member number                  (OmbraObject::GetMnr)
//   17+P   common word 2       = automatic-entry source         (OmbraObject::GetFendral)
//   21+P   common word 3       = change sequence number         (OmbraObject::GetSeqNoChange)
//   25+P   int32 n             = number of calendars in the calendar list (OmbraBenIdList)
//   29+P   n int32 calendar ids, then n int32 confirmation states (0 none, 1 open, 2 accepted,
//          3 denied), then n int32 ids of the logins that set them, entry by entry in list order
//   +12n   00                  block 2 ends
//          int32 last-modified date, int32 last-modified time, int32 carried value 1,
//          int32 carried value 2
//          item word           = import status                  (OmbraObject::GetStatusImport)
//          items               = the external references, in order, each:
//                                01, int32 L (0..255), L text bytes, int32 kind,
//                                int32 date (XDatum), int32 time (XTime), int32 sequence number
//          00                  end of the items
//          closing word 1      = summary marks                  (OmbraObject::GetSummaryMarks)
//          closing word 2      = reserved: written 0, skipped on reading
//          int32 N, N bytes    the note (N = 0: no note)
//          block 3             the reminder
//          00                  block 1 ends
//
// Block 3, reminder (47 + T bytes)
//   0  10 03   2 Datum   6 Zeit   10 Typ   14 Param   18 Mode   22 Valid
//   26 reminder word 1 = reminder id                  (OmbraErinnerung::GetId)
//   30 reminder word 2 = the "don't show dialog" flag (OmbraErinnerung::GetDontShowDialog)
//   34 ZeitEntered
//   38 reminder word 3 = reserved: written 0, skipped on reading
//   42 int32 T, 46 T bytes: the reminder's e-mail addresses joined by a line feed (0x0A);
//      T = 0 without any
//   46+T 00
//
// Block 4, recurrence (43 bytes)
//   0  10 04
//   2  recurrence word 1 = recurrence id              (OmbraWiederkehrend::GetIdW)
//   6  recurrence word 2 = id of the object it belongs to (OmbraWiederkehrend::GetObjectIdW)
//   10 TypW   14 ParamW 0   18 ParamW 1   22 ParamW 2   26 BeginW   30 EndW   34 MaxZahlW
//   38 recurrence word 3 = reserved: written 0, skipped on reading
//   42 00
//
// The handheld writes zeros and empty lists in every place of the desktop's own data and skips
// them on reading; its streams therefore read as objects without any of those data, and
// everything the desktop keeps survives a write and a read here.
//
// Sizes: block 1 is 111 + N (version 1) or 115 + N (version 2 or more), plus 12n, plus
// 21 + L for each external reference, plus T. Task: block 1 + L1 + L2 + 33, plus 4 from
// version 3. Event: block 1 + L1 + L2 + 27. Appointment: block 1 + L1 + L2 + 33, short form
// block 1 + 15. Recurring classes: the plain class + 46.
//
// The short form does not mark itself: ReadFromStream reads the full form only, and
// OmbraTermin::ReadShortFromStream (also of OmbraTerminW) the short form only.
//
// Versions. Every writer of the system writes version 3 (KalStreamVersionCurrent). Version 1
// has no private mark, versions 1 and 2 no task priority. GetStreamSize and FillStream write a
// version above 3 as 3 and a version below 1 as 1 (KalClampStreamVersion); ReadFromStream
// refuses a version above 3 or below 1, since it cannot know the layout.
//
// Reading. A reader fails (returns 0) at the first of the conditions that each class's
// ReadFromStream lists; besides the handheld's conditions, the desktop's own places are
// checked: a calendar list with an id of 0 or less or with one id twice, an external
// reference text that holds a 0 byte, and an e-mail text that holds a 0 byte, an empty address
// (two line feeds in a row, or one at its start or end) or an address longer than 32767
// characters fail the read. The texts that the handheld also writes (text parts, note) are
// zero-terminated texts of the object: a 0 byte among their characters ends the text there.
// A failed read leaves the cursor and the remaining length unchanged and the object partly
// filled; the caller discards it.
#include <cstdint>
#include <new>

#include "KalStreamReader.h"
#include "KalStreamWriter.h"

constexpr int KalStreamVersionCurrent = 3;
constexpr int KalStreamVersionMin = 1;

// The version a writer uses for the version it was asked for.
constexpr int KalClampStreamVersion(int version)
{
    return version > KalStreamVersionCurrent ? KalStreamVersionCurrent
           : version < KalStreamVersionMin   ? KalStreamVersionMin
                                             : version;
}

// 1 when a reader knows the layout of that version.
constexpr int KalIsReadableStreamVersion(int version)
{
    return version >= KalStreamVersionMin && version <= KalStreamVersionCurrent;
}

// A stream size as GetStreamSize reports it: -1 when the object is too large for an int32.
constexpr int32_t KalStreamSizeResult(int64_t size)
{
    return size > INT32_MAX ? -1 : static_cast<int32_t>(size);
}

// The frame of every class's FillStream: writes nothing and returns null for a null buffer or
// a stream too large for an int32; otherwise fill(writer) writes and the pointer behind the
// last byte is returned.
template <class Fill>
unsigned char* KalFillObjectStream(unsigned char* buffer, int64_t size, Fill&& fill)
{
    if (buffer == nullptr || size > INT32_MAX)
        return nullptr;
    KalStreamWriter writer(buffer);
    fill(writer);
    return writer.Position();
}

// The frame of every class's ReadFromStream: refuses an unknown version, a null cursor and a
// negative length; runs read(reader) and moves cursor and remaining length only on success.
// An allocation failure is a failed read.
template <class Read>
int KalReadObjectStream(const unsigned char*& cursor, int32_t& remaining, int version, Read&& read)
{
    if (!KalIsReadableStreamVersion(version) || cursor == nullptr || remaining < 0)
        return 0;
    KalStreamReader reader(cursor, remaining);
    bool ok = false;
    try {
        ok = read(reader) && !reader.Failed();
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok)
        return 0;
    cursor = reader.Position();
    remaining = reader.Remaining();
    return 1;
}
