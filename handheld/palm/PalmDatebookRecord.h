#pragma once
// PalmDatebookRecord: one record of the handheld's "DatebookDB" in desktop form, its byte
// layout, its change fingerprint and its mapping to and from the calendar objects
// (OmbraTermin, OmbraTerminW, OmbraEreignis, OmbraEreignisW).
//
// Layout (big-endian): a head of 8 bytes (u16 start time, u16 end time, each packed or 0xFFFF
// for none; u16 date, packed; u8 flags; u8 reserved 0), then, each only when its flag is set:
//   0x40 alarm        u8 advance, u8 unit (0 minutes, 1 hours, 2 days)
//   0x20 repeat       u8 type (1 daily, 2 weekly, 3 monthly by weekday, 4 monthly by date,
//                     5 yearly), u8 0, u16 end date (0xFFFF none), u8 frequency, u8 repeat-on,
//                     u8 start of week, u8 0
//   0x08 exceptions   u16 count, count packed dates (kept as they stand, never interpreted)
//   0x04 description  zero-terminated text
//   0x10 note         zero-terminated text
// An end time of 0xFFFF makes the record untimed (no start either). Unpack refuses (-1, the
// record unchanged) a record that is shorter than its head, whose flags, count or texts claim
// bytes beyond its size, or whose date or time words hold no date or time. Other flag bits and
// bytes behind the last part are ignored. Pack refuses a date the layout cannot hold
// (PalmPackDateOutOfRange: the date or an exception count's dates are not checked, the repeat's
// end date must fit) and a record above PalmMaxRecordSize (PalmPackTooLarge), and then leaves
// the descriptor as it was.
//
// Fingerprint: "%lux%lux%lux%s%ux%ux%s%ux%lux%ux%ux%ux%ux%ux" of start and end (XTime values),
// the date's day number, "y"/"n" alarm, unit, advance, "y"/"n" repeat, type, end day number,
// frequency, repeat-on, start of week and the lengths of description and note (desktop form),
// followed by description, note and "y"/"n" for the private mark. Alarm values are 0 without an
// alarm, repeat values 0 without a repeat.
#include "PalmSyncTypes.h"
#include "PalmToDoRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "XDatum.h"
#include "XTime.h"

class OmbraErinnerung;
class OmbraKalender;
class OmbraObject;
class OmbraWiederkehrend;

// The alarm and the repeat of a Datebook record.
struct PalmDatebookAlarm {
    bool present = false;
    uint8_t unit = 0;   // 0 minutes, 1 hours, 2 days
    uint8_t advance = 0;
    bool operator==(const PalmDatebookAlarm& o) const
    {
        return present == o.present && unit == o.unit && advance == o.advance;
    }
};

struct PalmDatebookRepeat {
    bool present = false;
    uint8_t type = 0;
    XDatum endDate;   // no date: no end
    uint8_t frequency = 0;
    uint8_t repeatOn = 0;
    uint8_t startOfWeek = 0;
    bool operator==(const PalmDatebookRepeat& o) const
    {
        return present == o.present && type == o.type && endDate == o.endDate && frequency == o.frequency &&
               repeatOn == o.repeatOn && startOfWeek == o.startOfWeek;
    }
};

class PalmDatebookRecord {
public:
    XTime start, end;   // no time: the record is untimed
    XDatum date;

    using Alarm = PalmDatebookAlarm;
    Alarm alarm;

    using Repeat = PalmDatebookRepeat;
    Repeat repeat;

    uint16_t exceptionCount = 0;
    std::vector<uint8_t> exceptions;   // 2 x exceptionCount bytes as the handheld stores them

    std::string description;   // desktop line ends
    std::string note;
    int privateMark = 0;   // 0 no, 1 yes, -1 leave the object's mark as it is

    enum RepeatType : uint8_t { Daily = 1, Weekly = 2, MonthlyByDay = 3, MonthlyByDate = 4, Yearly = 5 };
    enum Flag : uint8_t {
        FlagAlarm = 0x40,
        FlagRepeat = 0x20,
        FlagNote = 0x10,
        FlagExceptions = 0x08,
        FlagDescription = 0x04
    };

    void ClearExceptions()
    {
        exceptionCount = 0;
        exceptions.clear();
    }

    // privateBit: the descriptor's private attribute (0x10) is set. 0 or -1 (malformed).
    int Unpack(const uint8_t* data, size_t size, bool privateBit);
    // As PalmToDoRecord::Pack; the attribute byte becomes 0x10 for a private mark of 1.
    int Pack(PalmRawRecord& descriptor);
    std::string Fingerprint() const;

    // The record of an object of that KalObjectType (1, 2, 5 or 6; others set only the private
    // mark). The exceptions stay as the record holds them.
    void FromObject(const OmbraObject& object, int kind);
    // The object of the record: existing (of existingKind), or a new one made by the engine when
    // there is none or the record asks for another kind. The new object, when one was made, is
    // handed over in created; the answer is the object mapped onto (existing or created) and
    // newKind its KalObjectType.
    OmbraObject* ToObject(OmbraObject* existing, int existingKind, std::unique_ptr<OmbraObject>& created, int& newKind,
                          OmbraKalender& engine, int32_t kalId) const;

    // The alarm a reminder maps to for an object on date at time (either may be none); the
    // unit and advance of `previous` stay when the reminder's mode is unknown.
    static Alarm AlarmFromErinnerung(const OmbraErinnerung& reminder, XDatum date, XTime time,
                                     const Alarm& previous = Alarm());
    // The repeat a recurrence maps to for a series whose first date is date.
    static Repeat RepeatFromWiederkehrend(const OmbraWiederkehrend& recurrence, XDatum date);

private:
    std::vector<uint8_t> m_packed;
};
