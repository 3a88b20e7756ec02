#pragma once
// OutlookStore: the item store of our Outlook stand-in, one per process, backed by a file.
//
// The synchronisation reaches "Outlook" only through automation (OutlookAutomation.h); tests
// set up and inspect the items here directly. The store keeps three folders: the default
// Calendar folder (9) with appointment items, the default Tasks folder (13) with task items,
// and Deleted Items (3).
//
// Behaviours of Outlook that the synchronisation relies on and that the stand-in models:
// - An item made by Items.Add has no EntryID and is not in its folder until its first Save;
//   that Save gives it its EntryID (48 upper-case hexadecimal digits, never reused) and puts
//   it at the end of its folder. A later Save keeps the EntryID.
// - Every Save sets LastModificationTime from the store's clock: the system's local time
//   (whole seconds) unless a test set a clock (SetClock: a start and a step in seconds added
//   after every Save, so saves can be made to fall into one second or apart).
// - Delete moves a saved item from its folder to the end of Deleted Items (the later items of
//   its folder move up by one, so Items(i) then names the item that followed); deleting an
//   item that already lies in Deleted Items removes it for good. GetItemFromId still finds a
//   moved item; its Parent is then Deleted Items.
// - "No date" is 1 January 4501 (the OLE date 949998): tasks without a start or due date,
//   reminder times not set, the end of an endless recurrence pattern.
// - Items(i) counts from 1; an index past the end (or below 1) fails with an error.
// - GetItemFromId of an EntryID that names no item fails with the text "the item was not
//   found (0x8004010F)"; every other failure carries another text. Callers tell the two apart
//   by that code.
// - Date properties take an OLE date or a text "dd.mm.yyyy hh:mm:ss" (or "dd.mm.yyyy"), the
//   form OleDateText gives here; they come back as OLE dates.
// - Setting Start keeps the item's length (End moves with it); setting End or Duration
//   changes the length; Duration is the length in whole minutes.
// - GetRecurrencePattern makes the item recurring (a weekly pattern on the weekday of its
//   start, from its start date, without end) unless it is already; ClearRecurrencePattern
//   makes it single again. The pattern is stored as set: the stand-in does not work out
//   occurrences or move the item's Start to the first one. Setting PatternEndDate ends the
//   pattern at that date (NoEndDate false, Occurrences 0), setting Occurrences ends it after
//   that many (NoEndDate false, PatternEndDate "no date"), setting NoEndDate to true makes it
//   endless again. Setting RecurrenceType clears DayOfWeekMask, DayOfMonth, Instance and
//   MonthOfYear (the fields of the kind are set after it).
// - RecurrenceState is 0 for a single item and 1 for a recurring one; a test may store 2 or 3
//   (an occurrence or an exception) with an item.
// - Changes made through an item object stay in that object until its Save; two objects of
//   one item do not see each other's unsaved changes (the later Save wins).
// - UserProperties: Item(index from 1, or name), Count, Add(name, type) (a name already
//   present fails), Remove(index); a property has Name, Type and Value. They are saved with
//   the item.
//
// The file: the store is found through the environment variable TIDORA_OUTLOOK_STORE (a
// path); without it the store lives in memory only. It is a plain text journal: a header line
// "TIDORA OUTLOOK STAND-IN 1", then one record per line ("item", "gone", "clock", "next";
// texts escaped as %XX, each record closed by its CRC-32 in hex). Every change is appended as
// one record and flushed to the system before the call that made it returns, so a client that
// is killed loses nothing that a call reported done; a record cut short by a kill (the last
// line without its line end) was never reported done and is dropped when the file is read
// again. When the journal holds more than twice as many records as items (and at least 256),
// it is compacted: the live items are written to "<file>.tmp", flushed to disk, and the
// temporary file replaces the journal in one rename. The reader is bounded (file size, line
// length, text lengths, item and property counts) and refuses anything else that does not
// parse with an error naming the line.
//
// One process at a time works on one file (the synchronisation and its in-process server).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace outlook {

constexpr double NoDate = 949998.0;   // 1 January 4501 00:00

enum Folder : int32_t { DeletedItems = 3, CalendarFolder = 9, TasksFolder = 13 };
enum class ItemKind { Appointment, Task };

// One property value of the item schema.
struct PropValue {
    enum Type { Text, Long, Bool, Date };
    Type type = Text;
    std::string text;
    int32_t l = 0;   // Long, Bool (0 or 1)
    double d = 0;    // Date (OLE date)

    static PropValue MakeText(std::string v)
    {
        PropValue p;
        p.type = Text;
        p.text = std::move(v);
        return p;
    }
    static PropValue MakeLong(int32_t v)
    {
        PropValue p;
        p.type = Long;
        p.l = v;
        return p;
    }
    static PropValue MakeBool(bool v)
    {
        PropValue p;
        p.type = Bool;
        p.l = v ? 1 : 0;
        return p;
    }
    static PropValue MakeDate(double v)
    {
        PropValue p;
        p.type = Date;
        p.d = v;
        return p;
    }
    bool operator==(const PropValue&) const = default;
};

struct RecurrencePattern {
    int32_t RecurrenceType = 1;   // 0 daily, 1 weekly, 2 monthly, 3 monthly n-th, 5 yearly, 6 yearly n-th
    int32_t Interval = 1;
    int32_t DayOfWeekMask = 0;   // Sunday 1, Monday 2, ... Saturday 64
    int32_t DayOfMonth = 0;
    int32_t Instance = 0;
    int32_t MonthOfYear = 0;
    double PatternStartDate = 0;
    double PatternEndDate = NoDate;
    bool NoEndDate = true;
    int32_t Occurrences = 0;
    double StartTime = 0;
    double EndTime = 0;
    int32_t Duration = 0;
    bool operator==(const RecurrencePattern&) const = default;
};

struct UserProperty {
    std::string Name;
    int32_t Type = 1;   // 1 text
    std::string Value;
    bool operator==(const UserProperty&) const = default;
};

struct Item {
    ItemKind Kind = ItemKind::Appointment;
    int32_t FolderId = CalendarFolder;
    std::string EntryID;   // empty until the first Save
    double LastModificationTime = 0;
    bool IsRecurring = false;
    int32_t RecurrenceState = 0;   // 0 single, 1 master; 2, 3 set by tests only
    RecurrencePattern Pattern;
    std::vector<UserProperty> UserProperties;
    // The settable properties of the item's kind (the schema below), by canonical name.
    std::map<std::string, PropValue> Props;
    bool operator==(const Item&) const = default;
};

// A new item of the kind with every property at Outlook's default.
Item NewItem(ItemKind kind);
// The canonical name and type of a settable property of the kind (names compared without
// regard to case); false when the kind has no such property.
bool FindProperty(ItemKind kind, const std::string& name, std::string& canonical, PropValue::Type& type);
// The entry ids of the folders and of the store.
std::string FolderEntryID(int32_t folder);
std::string StoreID();

class OutlookStore {
public:
    // The process's store; the first call opens the file that TIDORA_OUTLOOK_STORE names (a
    // damaged file leaves the store empty and LastError set; every later call then fails).
    static OutlookStore& Instance();

    // Opens (creating when absent) the journal at path, replacing what the store held; an
    // empty path keeps the store in memory. 0, or nonzero with the reason in error.
    int Open(const std::string& path, std::string& error);
    // Empties the store (and the file, when there is one) and resets the clock.
    void Reset();
    const std::string& LastError() const { return m_error; }
    const std::string& Path() const { return m_path; }

    // Clock for LastModificationTime: start (an OLE date) and the seconds added after every
    // Save. Written to the file so a child program goes on from it.
    void SetClock(double start, int32_t stepSeconds);
    double Now() const;

    // Saves the item: gives it an EntryID when it has none, sets LastModificationTime, and
    // writes it. 0, or nonzero with the reason.
    int Save(Item& item, std::string& error);
    // Delete as Outlook does it (see above); the item's FolderId follows.
    int Delete(Item& item, std::string& error);

    bool Find(const std::string& entryId, Item& item) const;
    // The items of a folder in folder order.
    std::vector<Item> Items(int32_t folder) const;
    size_t Count(int32_t folder) const;
    // The item at index (from 0) of a folder; false past the end.
    bool ItemAt(int32_t folder, size_t index, Item& item) const;
    // Test helpers: store a copy of the item as a new one (a copy made inside Outlook);
    // move an item to another folder without a Delete.
    std::string Copy(const std::string& entryId);
    int Move(const std::string& entryId, int32_t folder);

    // Reads a journal text into the items it holds (the reader the file goes through; the
    // fuzz target calls it). 0, or nonzero with the reason. Records after a failure are
    // not taken.
    static int Parse(const std::string& text, std::map<std::string, Item>& items,
                     std::map<int32_t, std::vector<std::string>>& order, double& clockStart, int32_t& clockStep,
                     uint64_t& nextId, size_t& records, std::string& error);
    // One item as its record line (with CRC and line end).
    static std::string ItemRecord(const Item& item);

private:
    OutlookStore() = default;
    int Append(const std::string& record, std::string& error);
    int MaybeCompact(std::string& error);
    void Place(const Item& item);
    void Unplace(const std::string& entryId);

    std::string m_path;
    std::string m_error;
    std::map<std::string, Item> m_items;
    std::map<int32_t, std::vector<std::string>> m_order;
    uint64_t m_nextId = 1;
    size_t m_records = 0;
    bool m_clockSet = false;
    double m_clock = 0;
    int32_t m_step = 0;
};

// Fault injection for the stand-in. Armed by a test, or for a child program by the
// environment variable TIDORA_OUTLOOK_FAULTS, read when the store is first used: a list of
// "save=K" (the K-th Save from now fails, counting from 1), "vanish=ENTRYID" (GetItemFromId of
// that item answers not found), "fail=NAME:K" (the K-th call of member NAME fails with another
// error), "exit=N" (the process ends, exit code 86, at the N-th automation call, before the
// call does anything), separated by commas.
class OutlookFaults {
public:
    static void Clear();
    static void FailSave(int nth);
    static void Vanish(const std::string& entryId);
    static void FailCall(const std::string& member, int nth);
    static void ExitAt(int64_t call);
    static int ArmFromText(const std::string& text, std::string& error);

    // Used by the stand-in: counts one automation call of member (any case) and answers
    // nonzero with the error text when it is to fail; ends the process at the armed call.
    static int CheckCall(const std::string& member, std::string& error);
    static int CheckSave(std::string& error);
    static bool Vanished(const std::string& entryId);
    static int64_t Calls();
};

}   // namespace outlook
