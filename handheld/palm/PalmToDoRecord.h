#pragma once
// PalmToDoRecord: one record of the handheld's "ToDoDB" in desktop form, its byte layout, its
// change fingerprint and its mapping to and from a task (OmbraAufgabe).
//
// Layout (big-endian): u16 due date (packed, 0xFFFF none), u8 priority byte (bits 0-6 the
// priority, bit 7 completed), the description and the note, each zero-terminated (an empty
// one as a single zero byte): 5 + n + m bytes. Texts have LF line ends on the handheld and
// CR LF here.
//
// Unpack refuses (answer -1, the record unchanged) a record shorter than its layout needs or
// whose texts have no terminating zero byte within the record's size. Bytes behind the note
// are ignored. Pack refuses (PalmPackDateOutOfRange) a due date the layout cannot hold (before
// 1904 or after 2031) and (PalmPackTooLarge) a record above PalmMaxRecordSize; the descriptor
// is then left as it was.
//
// Fingerprint: "%lux%ux%ux%ux" of the due day number (0 none), the priority byte and the
// lengths of description and note (desktop form), followed by description and note.
//
// Mapping: the handheld priority does not travel either way. FromAufgabe takes the completed
// bit from GetErledigt, the due date from GetBis, description and note; ToAufgabe sets done
// mark, due date, text and note, computes a single task's reminder, and adds the calendar to
// the task's list.
#include "PalmSyncTypes.h"

#include <cstdint>
#include <string>
#include <vector>

#include "XDatum.h"

class OmbraAufgabe;
class OmbraKalender;

enum PalmPackResult : int {
    PalmPackOk = 0,
    PalmPackDateOutOfRange = 1,   // a date outside 1904-01-01 .. 2031-12-31
    PalmPackTooLarge = 2,         // the record would exceed PalmMaxRecordSize bytes
};

class PalmToDoRecord {
public:
    XDatum dueDate;            // no date: none
    uint8_t priority = 1;      // bits 0-6 priority, bit 7 completed
    std::string description;   // desktop line ends
    std::string note;

    static constexpr uint8_t CompletedBit = 0x80;

    // Priority byte back to 1; nothing else changes.
    void Reset() { priority = 1; }

    // 0, or -1 for a malformed record (the record then stays as it was).
    int Unpack(const uint8_t* data, size_t size);
    // Packs into bytes the record keeps (valid until the next Pack or the record's end) and
    // points the descriptor's data, record size and buffer size at them; attributes 0.
    int Pack(PalmRawRecord& descriptor);
    std::string Fingerprint() const;

    void FromAufgabe(const OmbraAufgabe& task);
    void ToAufgabe(OmbraAufgabe& task, int32_t kalId) const;

private:
    std::vector<uint8_t> m_packed;
};
