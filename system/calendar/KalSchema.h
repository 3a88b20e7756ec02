#pragma once
// KalSchema: the tables of the calendar data (file set 30) and their fields, as the calendar
// engine defines them. Every program that reads or writes these tables by field number uses
// the numbers below, which the comments beside them explain.
//
// Rules of the schema:
//   - Every table is version 0. DefineSchema defines each table once; defining it again with
//     the same layout is no change, so every engine object calls it when it starts.
//   - Dates are DATE (32-bit day numbers, XDatum values, 0 = none). Times that must keep their
//     milliseconds (the appointment's times, stamps, reminder times, working times) are LONG
//     fields holding the raw XTime value (milliseconds since midnight plus one, 0 = none).
//   - Keys made of several fields are given to FileSet::GetTable as the fields' bytes one
//     after the other, little-endian, as they stand in a record (KalKey builds them).
//   - Tables 4, 5 and 6 share one layout (KalObjectField); fields 2 and 3 keep the meaning
//     that the programs select by. Tables 25 and 44 share one layout (KalRefField).
//   - Tables 40 to 45 are the engine's own: calendars, working times, named settings, the
//     objects' calendar lists, the live external references and the reminders.
#include <cstdint>
#include <string>
#include <vector>

#include "TableInfo.h"

class FileSet;

namespace KalTable {
enum : long {
    Task = 4,                   // TaskTable
    Appointment = 5,            // AppointmentTable
    Event = 6,                  // EventTable
    Holiday = 13,               // HolidayTable
    Counter = 14,               // CounterTable ("NextPlatz", the id counters)
    Login = 15,                 // LoginTable
    LoginRights = 16,           // LoginRightsTable
    OutboxMail = 21,            // OutboxMailTable
    OutboxBody = 22,            // OutboxBodyTable
    OutboxAttachment = 23,      // OutboxAttachmentTable
    HandheldPartner = 24,       // HandheldPartnerTable
    ExternalRef = 25,           // ExternalRefTable: references left by deleted objects
    HandheldFingerprint = 26,   // HandheldFingerprintTable
    HolidayDate = 27,           // HolidayDateTable
    HolidayCountry = 28,        // HolidayCountryTable
    HolidayState = 29,          // HolidayStateTable
    SyncPartner = 30,           // SyncPartnerTable
    SyncCalendarPair = 31,      // SyncCalendarPairTable
    CalendarSelection = 32,     // CalendarSelectionTable
    SelectionMember = 33,       // SelectionMemberTable
    RightsSchema = 34,          // RightsSchemaTable
    SchemaRights = 35,          // SchemaRightsTable
    Calendar = 40,              // the calendars (OmbraBenutzer)
    WorkingTime = 41,           // their working times
    Setting = 42,               // named settings
    ObjectCalendar = 43,        // the objects' calendar lists
    ObjectRef = 44,             // the external references of live objects
    Reminder = 45,              // the objects' reminders
};
}   // namespace KalTable

// Tables 4 (tasks), 5 (appointments) and 6 (events).
namespace KalObjectField {
enum : short {
    Id = 1,                 // LONG, key
    Datum1 = 2,             // DATE: appointment's day (0 recurring); event's first day (0 recurring);
                            //       task's first day (0 none, 1 recurring)
    Datum2 = 3,             // DATE: event's last day (recurring: the length in days); task's due
                            //       day (0 none; recurring: the length in days); appointment: 0
    Von = 4,                // LONG: appointment's start (raw XTime)
    Bis = 5,                // LONG: appointment's end (raw XTime)
    Kind = 6,               // INT: KalObjectType
    Typ = 7,                // LONG
    Erledigt = 8,           // INT: the object's own done mark
    LastErledigtWied = 9,   // DATE
    Gelesen = 10,           // INT (appointments)
    Prioritaet = 11,        // LONG (tasks)
    AlarmBis = 12,          // LONG (tasks)
    Private = 13,           // INT
    Mnr = 14,               // LONG member number
    Fendral = 15,           // LONG automatic-entry source
    SeqNoChange = 16,       // LONG change sequence number
    LastModDatum = 17,      // DATE last-modified date
    LastModZeit = 18,       // LONG last-modified time (raw XTime)
    StatusImport = 19,      // LONG
    SummaryMarks = 20,      // LONG
    Carried1 = 21,          // LONG
    Carried2 = 22,          // LONG
    Text = 23,              // STRING 200
    Notiz = 25,             // TEXT (memo)
    CalendarCount = 26,     // INT: rows in table 43
    RefCount = 27,          // INT: rows in table 44
    HasReminder = 28,       // INT: 1 when table 45 holds the reminder
    TypW = 30,              // INT recurrence kind
    ParamW0 = 31,           // LONG
    ParamW1 = 32,           // LONG
    ParamW2 = 33,           // LONG
    BeginW = 34,            // DATE
    EndW = 35,              // DATE
    MaxZahlW = 36,          // LONG
    SpanClass = 40,         // INT: the day-list index class (KalSpan.h)
    SpanKey = 41,           // DATE: the index date of the class
    SpanLast = 42,          // DATE: the last day the object covers (0 open)
    PendingEnd = 43,        // DATE: tasks: the end of the first occurrence not done (0 none)
};
}   // namespace KalObjectField

// Tables 25 (ExternalRefTable) and 44 (live references).
namespace KalRefField {
enum : short {
    ObjectId = 1,     // LONG   key 1
    Position = 2,     // INT    key 2
    Text = 3,         // STRING 255
    Datum = 4,        // DATE
    Zeit = 5,         // LONG raw XTime
    SeqNo = 6,        // LONG
    Kind = 7,         // LONG reference kind
    ObjectKind = 8,   // INT KalObjectType of the object
};
}

namespace KalObjectCalendarField {
enum : short { ObjectId = 1, Position = 2, KalId = 3, Ask = 4, AskLogin = 5, ObjectKind = 6 };
}

namespace KalReminderField {
enum : short {
    ObjectId = 1,          // LONG key (the reminder's id is its object's id)
    ObjectKind = 2,        // INT
    Datum = 3,             // DATE
    Zeit = 4,              // LONG raw XTime
    Typ = 5,               // LONG
    Param = 6,             // LONG
    Mode = 7,              // LONG
    Valid = 8,             // INT
    ZeitEntered = 9,       // LONG raw XTime
    DontShowDialog = 10,   // INT
    EMails = 11,           // TEXT: addresses joined by line feeds
};
}

namespace KalCalendarField {
enum : short {
    Id = 1,
    Text = 2,
    Farbe = 3,
    AlarmEMail = 4,
    ServerName = 5,
    KalenderName = 6,
    UserName = 7,
    Password = 8,
    Flags = 9,
    MinEncryption = 10,
    MinKeyExchange = 11,
    EMails = 12,
    Ips = 13,
    IpChangeDatum = 14,
    IpChangeZeit = 15,
};
}

namespace KalWorkingTimeField {
enum : short { KalId = 1, Von = 2, Bis = 3, Weekday = 4, Begin1 = 5, End1 = 6, Begin2 = 7, End2 = 8 };
}

namespace KalSettingField {
enum : short { Name = 1, Value = 2 };
}

namespace KalLoginField {
enum : short { Id = 1, Name = 2, Password = 3, Admin = 4, DefaultKal = 5, Rechte = 6 };
}

namespace KalRightsField {
// LoginRightsTable (16) and SchemaRightsTable (35): login or schema id, calendar id, mask.
enum : short { OwnerId = 1, KalId = 2, Mask = 3 };
}   // namespace KalRightsField

namespace KalCounterField {
enum : short { Name = 1, Value = 2 };
}

namespace KalHolidayField {
enum : short { Datum = 1, Name = 2, State = 3 };
}

namespace KalHolidayDateField {
enum : short {
    Country = 1,
    Year = 2,
    Month = 3,
    Day = 4,
    Seq = 5,
    Name = 6,
    State1 = 7,
    State2 = 8,
    State3 = 9,
    Except1 = 10,
    Except2 = 11,
    Except3 = 12
};
}

struct KalSchema {
    // Field lengths that callers must respect.
    static constexpr int TextLength = 200;          // an object's text
    static constexpr int SettingNameLength = 120;   // the longest setting name
    static constexpr int LoginNameLength = 99;
    static constexpr int CalendarNameLength = 69;

    // Every table of the calendar data, in the order DefineSchema defines them.
    static std::vector<TableInfo::Definition> Tables();
    // Defines every table in the file set (an existing table with the same layout stays as it
    // is). 0, or an error code with the error in the slot.
    static int DefineSchema(FileSet* fs);
    // 1 when the file set describes every table with the layout above.
    static int IsDefined(FileSet* fs);
    // The object table of a KalObjectType (4, 5 or 6); 0 for another value.
    static long ObjectTableOf(int32_t kalObjectType);
};

// KalKey: a primary key as FileSet::GetTable takes it: the key fields' bytes, little-endian.
class KalKey {
public:
    KalKey& Long(int32_t v) { return Put(uint32_t(v), 4); }
    KalKey& Int(int16_t v) { return Put(uint16_t(v), 2); }
    KalKey& Date(uint32_t v) { return Put(v, 4); }
    KalKey& Text(const char* text, int length);
    const void* Data() const { return m_bytes.data(); }

private:
    KalKey& Put(uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_bytes.push_back(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    std::string m_bytes;
};
