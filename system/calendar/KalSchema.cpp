/*
 * Describes the tables of the calendar data in code and creates them in a file set. Tables builds
 * the whole list of definitions; DefineSchema first lets IsDefined compare that list with what the
 * file set has, and defines the tables only when something is missing or differs. Small builders
 * cover the layouts that more than one table uses, and all definitions pass through MakeTable,
 * which fills in storage lengths. Two further helpers map an object type to its table and pack
 * text into key bytes of fixed width. Nothing is cached between calls, and failures are reported
 * through FileManager's error slot.
 */
#include "KalSchema.h"

#include "FieldTypes.h"
#include "FileManager.h"
#include "FileSet.h"
#include "KalObjectType.h"

#include <cstring>

namespace {

using Def = TableInfo::Definition;
using F = Def::FieldDef;

// Short type names, so that a field reads as number, type, length, name. Only S fields give a real
// length; the others write 0 and get theirs in MakeTable.
constexpr short L = FieldType::Long;
constexpr short I = FieldType::Int;
constexpr short D = FieldType::Date32;
constexpr short S = FieldType::String;
constexpr short T = FieldType::Text;

// The lists come by value, so they can be adjusted here and then moved into the definition. In
// secondary each inner list is one index, with its fields in key order; left out, the table has no
// secondary index.
Def MakeTable(long number, const char* name, std::vector<F> fields, std::vector<short> primary,
              std::vector<std::vector<short>> secondary = {})
{
    Def d;
    d.table = number;
    d.name = name;
    for (F& f : fields) {
        // Only a string keeps the length written in its list. Every other type gets the storage
        // size of the type, so a number entered there for such a field has no effect.
        if (f.type != S)
            f.length = short(FieldType::StorageSize(f.type, 0));
    }
    d.fields = std::move(fields);
    d.primary = std::move(primary);
    d.secondary = std::move(secondary);
    return d;
}

// Tasks, appointments and events share this layout, so a field added or changed here changes all
// three tables together.
Def ObjectTable(long number, const char* name)
{
    namespace O = KalObjectField;
    // Of the three secondary indexes the middle one spans two fields: it orders rows by SpanClass
    // and, within one class, by SpanKey, so a range of SpanKey can be read only for a given class.
    return MakeTable(number, name,
                     {{O::Id, L, 0, "Id"},
                      {O::Datum1, D, 0, "Datum1"},
                      {O::Datum2, D, 0, "Datum2"},
                      {O::Von, L, 0, "Von"},
                      {O::Bis, L, 0, "Bis"},
                      {O::Kind, I, 0, "Kind"},
                      {O::Typ, L, 0, "Typ"},
                      {O::Erledigt, I, 0, "Erledigt"},
                      {O::LastErledigtWied, D, 0, "LastErledigtWied"},
                      {O::Gelesen, I, 0, "Gelesen"},
                      {O::Prioritaet, L, 0, "Prioritaet"},
                      {O::AlarmBis, L, 0, "AlarmBis"},
                      {O::Private, I, 0, "Private"},
                      {O::Mnr, L, 0, "Mnr"},
                      {O::Fendral, L, 0, "Fendral"},
                      {O::SeqNoChange, L, 0, "SeqNoChange"},
                      {O::LastModDatum, D, 0, "LastModDatum"},
                      {O::LastModZeit, L, 0, "LastModZeit"},
                      {O::StatusImport, L, 0, "StatusImport"},
                      {O::SummaryMarks, L, 0, "SummaryMarks"},
                      {O::Carried1, L, 0, "Carried1"},
                      {O::Carried2, L, 0, "Carried2"},
                      {O::Text, S, KalSchema::TextLength, "Text"},
                      {O::Notiz, T, 0, "Notiz"},
                      {O::CalendarCount, I, 0, "CalendarCount"},
                      {O::RefCount, I, 0, "RefCount"},
                      {O::HasReminder, I, 0, "HasReminder"},
                      {O::TypW, I, 0, "TypW"},
                      {O::ParamW0, L, 0, "ParamW0"},
                      {O::ParamW1, L, 0, "ParamW1"},
                      {O::ParamW2, L, 0, "ParamW2"},
                      {O::BeginW, D, 0, "BeginW"},
                      {O::EndW, D, 0, "EndW"},
                      {O::MaxZahlW, L, 0, "MaxZahlW"},
                      {O::SpanClass, I, 0, "SpanClass"},
                      {O::SpanKey, D, 0, "SpanKey"},
                      {O::SpanLast, D, 0, "SpanLast"},
                      {O::PendingEnd, D, 0, "PendingEnd"}},
                     {O::Id}, {{O::Datum1}, {O::SpanClass, O::SpanKey}, {O::PendingEnd}});
}

// Used for both ExternalRefTable and ObjectRefTable. Position in the key lets one object have
// several references. The index on Kind and Text finds a text within one kind; the one on Text
// alone is needed for a search without a kind, which an index led by Kind cannot serve.
Def RefTable(long number, const char* name)
{
    namespace R = KalRefField;
    return MakeTable(number, name,
                     {{R::ObjectId, L, 0, "ObjectId"},
                      {R::Position, I, 0, "Position"},
                      {R::Text, S, 255, "Text"},
                      {R::Datum, D, 0, "Datum"},
                      {R::Zeit, L, 0, "Zeit"},
                      {R::SeqNo, L, 0, "SeqNo"},
                      {R::Kind, L, 0, "Kind"},
                      {R::ObjectKind, I, 0, "ObjectKind"}},
                     {R::ObjectId, R::Position}, {{R::Kind, R::Text}, {R::Text}});
}

// One row for each pair of owner and calendar, so an owner has at most one mask per calendar. The
// layout serves LoginRightsTable and SchemaRightsTable, so what OwnerId refers to depends on the
// table the row is in.
Def RightsTable(long number, const char* name)
{
    return MakeTable(number, name,
                     {{KalRightsField::OwnerId, L, 0, "OwnerId"},
                      {KalRightsField::KalId, L, 0, "KalId"},
                      {KalRightsField::Mask, L, 0, "Mask"}},
                     {KalRightsField::OwnerId, KalRightsField::KalId});
}

// Splits a long text over numbered rows of up to 200 characters under one MailId: a text of 450
// characters takes three rows.
Def PieceTable(long number, const char* name)
{
    return MakeTable(number, name, {{1, L, 0, "MailId"}, {2, L, 0, "Piece"}, {3, S, 200, "Text"}}, {1, 2});
}

}   // namespace

// Appends exactly length bytes: the text up to its end or up to length, then zero bytes. "abc"
// with length 5 gives the three letters and two zero bytes; a null text gives zero bytes only. The
// fixed width keeps the key parts that follow at their offsets. length must not be negative, as it
// is cast to size_t.
KalKey& KalKey::Text(const char* text, int length)
{
    // strnlen looks at no more than length bytes, so a text without a terminator in that range is
    // cut there and not read beyond it.
    size_t n = text ? strnlen(text, size_t(length)) : 0;
    m_bytes.append(text ? text : "", n);
    m_bytes.append(size_t(length) - n, '\0');
    return *this;
}

// A recurring type shares the table of its plain type. Any other value answers 0, which callers
// have to test before they use the result as a table number.
long KalSchema::ObjectTableOf(int32_t type)
{
    switch (type) {
    case KalObjectTermin:
    case KalObjectTerminW: return KalTable::Appointment;
    case KalObjectEreignis:
    case KalObjectEreignisW: return KalTable::Event;
    case KalObjectAufgabe:
    case KalObjectAufgabeW: return KalTable::Task;
    default: return 0;
    }
}

// Returns a new list on each call. Its order is the order in which IsDefined checks and
// DefineSchema creates; a table is identified by its number, not by its place here.
std::vector<TableInfo::Definition> KalSchema::Tables()
{
    std::vector<Def> t;
    t.push_back(ObjectTable(KalTable::Task, "TaskTable"));
    t.push_back(ObjectTable(KalTable::Appointment, "AppointmentTable"));
    t.push_back(ObjectTable(KalTable::Event, "EventTable"));
    // The date alone is the key, so a day has a single row here, unlike in HolidayDateTable below.
    t.push_back(MakeTable(KalTable::Holiday, "HolidayTable",
                          {{KalHolidayField::Datum, D, 0, "Datum"},
                           {KalHolidayField::Name, S, 70, "Name"},
                           {KalHolidayField::State, I, 0, "State"}},
                          {KalHolidayField::Datum}));
    t.push_back(MakeTable(KalTable::Counter, "CounterTable",
                          {{KalCounterField::Name, S, 20, "Name"}, {KalCounterField::Value, L, 0, "Value"}},
                          {KalCounterField::Name}));
    // Keyed by Id, with an index for finding a login by name. The longest KalPassword record fits
    // the 128 characters of PasswordHash: prefix 14, count 8, salt 32, hash 64 and two separators
    // make 120.
    t.push_back(MakeTable(KalTable::Login, "LoginTable",
                          {{KalLoginField::Id, L, 0, "Id"},
                           {KalLoginField::Name, S, 100, "Name"},
                           {KalLoginField::Password, S, 128, "PasswordHash"},
                           {KalLoginField::Admin, I, 0, "Admin"},
                           {KalLoginField::DefaultKal, L, 0, "DefaultKal"},
                           {KalLoginField::Rechte, L, 0, "Rechte"}},
                          {KalLoginField::Id}, {{KalLoginField::Name}}));
    t.push_back(RightsTable(KalTable::LoginRights, "LoginRightsTable"));
    // Holds only the head of a mail; body and attachment are rows of the two piece tables that
    // follow, under the same MailId. The index on field 4 lets mails be selected by State.
    t.push_back(MakeTable(KalTable::OutboxMail, "OutboxMailTable",
                          {{1, L, 0, "MailId"},
                           {2, S, 200, "Subject"},
                           {3, S, 200, "Recipient"},
                           {4, I, 0, "State"},
                           {5, S, 100, "AttachmentName"}},
                          {1}, {{4}}));
    t.push_back(PieceTable(KalTable::OutboxBody, "OutboxBodyTable"));
    t.push_back(PieceTable(KalTable::OutboxAttachment, "OutboxAttachmentTable"));
    t.push_back(MakeTable(KalTable::HandheldPartner, "HandheldPartnerTable",
                          {{1, L, 0, "PartnerId"}, {2, L, 0, "KalId"}}, {1}));
    t.push_back(RefTable(KalTable::ExternalRef, "ExternalRefTable"));
    // The primary key starts with ObjectId, so reaching all rows of one partner takes the second
    // index, which starts with field 3.
    t.push_back(MakeTable(KalTable::HandheldFingerprint, "HandheldFingerprintTable",
                          {{1, L, 0, "ObjectId"}, {2, I, 0, "Piece"}, {3, L, 0, "PartnerId"}, {4, S, 200, "Text"}},
                          {1, 2, 3}, {{3, 1}}));
    {
        namespace H = KalHolidayDateField;
        // Seq closes the key so that several entries can share the same country and day.
        t.push_back(MakeTable(KalTable::HolidayDate, "HolidayDateTable",
                              {{H::Country, I, 0, "Country"},
                               {H::Year, I, 0, "Year"},
                               {H::Month, I, 0, "Month"},
                               {H::Day, I, 0, "Day"},
                               {H::Seq, I, 0, "Seq"},
                               {H::Name, S, 70, "Name"},
                               {H::State1, I, 0, "State1"},
                               {H::State2, I, 0, "State2"},
                               {H::State3, I, 0, "State3"},
                               {H::Except1, I, 0, "Except1"},
                               {H::Except2, I, 0, "Except2"},
                               {H::Except3, I, 0, "Except3"}},
                              {H::Country, H::Year, H::Month, H::Day, H::Seq}));
    }
    // Field numbers need not be consecutive: Name is field 3 although it stands second, and code
    // reading a row has to use the number.
    t.push_back(
        MakeTable(KalTable::HolidayCountry, "HolidayCountryTable", {{1, I, 0, "Country"}, {3, S, 70, "Name"}}, {1}));
    // A State number is unique only within its Country, hence both in the key. Here too a number
    // is left out, and Name is field 4.
    t.push_back(MakeTable(KalTable::HolidayState, "HolidayStateTable",
                          {{1, I, 0, "Country"}, {2, I, 0, "State"}, {4, S, 70, "Name"}}, {1, 2}));
    // The field numbers are written out here, so code that reads these rows must use the same
    // literals. StartDatum and EndDatum are L fields, while the dates of the object tables are D.
    t.push_back(MakeTable(KalTable::SyncPartner, "SyncPartnerTable",
                          {{1, L, 0, "Id"},
                           {2, S, 70, "Name"},
                           {3, I, 0, "Kind"},
                           {4, L, 0, "Platz"},
                           {5, L, 0, "LoginId"},
                           {6, T, 0, "Connection"},
                           {7, I, 0, "UserChoice"},
                           {8, S, 40, "UserName"},
                           {9, S, 200, "Password"},
                           {10, I, 0, "KalChoice"},
                           {11, S, 100, "UniqueId"},
                           {12, L, 0, "Options"},
                           {13, I, 0, "DateRange"},
                           {14, L, 0, "StartDatum"},
                           {15, L, 0, "EndDatum"}},
                          {1}));
    t.push_back(MakeTable(
        KalTable::SyncCalendarPair, "SyncCalendarPairTable",
        {{1, L, 0, "PartnerId"}, {2, L, 0, "PairIndex"}, {3, L, 0, "LocalKal"}, {4, L, 0, "RemoteKal"}}, {1, 2}));
    t.push_back(MakeTable(KalTable::CalendarSelection, "CalendarSelectionTable",
                          {{1, L, 0, "Id"},
                           {2, S, 71, "Name"},
                           {3, L, 0, "SavedFor"},
                           {4, I, 0, "Platz"},
                           {5, L, 0, "LoginId"},
                           {6, L, 0, "CurrentKal"}},
                          {1}));
    // Keyed by position within the selection, which gives the members an order; the key by itself
    // does not keep one KalId from appearing twice.
    t.push_back(MakeTable(KalTable::SelectionMember, "SelectionMemberTable",
                          {{1, L, 0, "SelectionId"}, {2, L, 0, "Position"}, {3, L, 0, "KalId"}, {4, I, 0, "Flag"}},
                          {1, 2}));
    t.push_back(MakeTable(KalTable::RightsSchema, "RightsSchemaTable", {{1, L, 0, "Id"}, {2, S, 100, "Name"}}, {1}));
    t.push_back(RightsTable(KalTable::SchemaRights, "SchemaRightsTable"));
    {
        namespace C = KalCalendarField;
        // The enclosing block limits the alias C, which stands for a different namespace again in
        // the ObjectCalendarTable block; in one common scope the second alias would not compile.
        t.push_back(MakeTable(KalTable::Calendar, "CalendarTable",
                              {{C::Id, L, 0, "Id"},
                               {C::Text, S, 70, "Text"},
                               {C::Farbe, L, 0, "Farbe"},
                               {C::AlarmEMail, S, 200, "AlarmEMail"},
                               {C::ServerName, S, 100, "ServerName"},
                               {C::KalenderName, S, 70, "KalenderName"},
                               {C::UserName, S, 100, "UserName"},
                               {C::Password, S, 100, "Password"},
                               {C::Flags, L, 0, "Flags"},
                               {C::MinEncryption, I, 0, "MinEncryption"},
                               {C::MinKeyExchange, I, 0, "MinKeyExchange"},
                               {C::EMails, T, 0, "EMails"},
                               {C::Ips, T, 0, "Ips"},
                               {C::IpChangeDatum, D, 0, "IpChangeDatum"},
                               {C::IpChangeZeit, L, 0, "IpChangeZeit"}},
                              {C::Id}));
    }
    {
        namespace W = KalWorkingTimeField;
        // The period is part of the key, so a calendar can have different hours for the same
        // weekday in different periods. A row has room for two spans in a day, such as before and
        // after a break.
        t.push_back(MakeTable(KalTable::WorkingTime, "WorkingTimeTable",
                              {{W::KalId, L, 0, "KalId"},
                               {W::Von, D, 0, "Von"},
                               {W::Bis, D, 0, "Bis"},
                               {W::Weekday, I, 0, "Weekday"},
                               {W::Begin1, L, 0, "Begin1"},
                               {W::End1, L, 0, "End1"},
                               {W::Begin2, L, 0, "Begin2"},
                               {W::End2, L, 0, "End2"}},
                              {W::KalId, W::Von, W::Bis, W::Weekday}));
    }
    t.push_back(MakeTable(
        KalTable::Setting, "SettingTable",
        {{KalSettingField::Name, S, KalSchema::SettingNameLength, "Name"}, {KalSettingField::Value, T, 0, "Value"}},
        {KalSettingField::Name}));
    {
        namespace C = KalObjectCalendarField;
        // One row per calendar of an object. The index on KalId answers the reverse question,
        // which objects a calendar has. ObjectKind is outside the key, so ObjectId and Position
        // must be distinct across all kinds of object.
        t.push_back(MakeTable(KalTable::ObjectCalendar, "ObjectCalendarTable",
                              {{C::ObjectId, L, 0, "ObjectId"},
                               {C::Position, I, 0, "Position"},
                               {C::KalId, L, 0, "KalId"},
                               {C::Ask, L, 0, "Ask"},
                               {C::AskLogin, L, 0, "AskLogin"},
                               {C::ObjectKind, I, 0, "ObjectKind"}},
                              {C::ObjectId, C::Position}, {{C::KalId}}));
    }
    t.push_back(RefTable(KalTable::ObjectRef, "ObjectRefTable"));
    {
        namespace R = KalReminderField;
        // ObjectId alone is the key, so an object has at most one reminder, whatever its kind. The
        // index on Datum allows reminders to be selected by date.
        t.push_back(MakeTable(KalTable::Reminder, "ReminderTable",
                              {{R::ObjectId, L, 0, "ObjectId"},
                               {R::ObjectKind, I, 0, "ObjectKind"},
                               {R::Datum, D, 0, "Datum"},
                               {R::Zeit, L, 0, "Zeit"},
                               {R::Typ, L, 0, "Typ"},
                               {R::Param, L, 0, "Param"},
                               {R::Mode, L, 0, "Mode"},
                               {R::Valid, I, 0, "Valid"},
                               {R::ZeitEntered, L, 0, "ZeitEntered"},
                               {R::DontShowDialog, I, 0, "DontShowDialog"},
                               {R::EMails, T, 0, "EMails"}},
                              {R::ObjectId}, {{R::Datum}}));
    }
    return t;
}

// Answers 1 only when each table is present with the expected layout, and stops at the first that
// is not. A null file set answers 0 without touching the error slot.
int KalSchema::IsDefined(FileSet* fs)
{
    if (!fs)
        return 0;
    for (const Def& d : Tables()) {
        TableInfo* info = fs->GetTableInfo(d.table);
        if (!info || !info->SameLayout(d)) {
            // A missing table is a plain answer here, not a failure, so an error left by the
            // lookup is cleared. This drops an error from before the call as well; a caller that
            // needs it must read it first.
            FileManager::ClearError();
            return 0;
        }
    }
    return 1;
}

// Can be called again on a file set that is already complete: it then returns 0 without defining
// anything. Otherwise it goes through the full list, so DefineTable is also called for tables that
// already match.
int KalSchema::DefineSchema(FileSet* fs)
{
    if (!fs) {
        FileManager::SetError(FileManagerError::InvalidArgument, "no file set for the calendar data");
        return FileManagerError::InvalidArgument;
    }
    if (IsDefined(fs))
        return 0;
    for (const Def& d : Tables()) {
        // The first failure ends the loop, and the tables defined before it are not taken back
        // here.
        if (!fs->DefineTable(d)) {
            // An error set by DefineTable wins. Only when the slot is empty is one made up with
            // the table number, so the returned code comes with an error in the slot.
            int code = FileManager::ep ? FileManager::ep->GetCode() : FileManagerError::InvalidArgument;
            if (!FileManager::ep)
                FileManager::SetError(code, "table " + std::to_string(d.table) + " could not be defined");
            return code;
        }
    }
    return 0;
}
