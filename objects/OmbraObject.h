#pragma once
// OmbraObject: the common base of the six calendar object classes (appointment OmbraTermin,
// task OmbraAufgabe, all-day event OmbraEreignis and their recurring forms OmbraTerminW,
// OmbraAufgabeW, OmbraEreignisW).
//
// Common data, with initial values:
//   note                 none      an empty note is kept as none
//   reminder             all 0     OmbraErinnerung, embedded
//   last-modified date   no date
//   last-modified time   no time
//   carried value 1      -1        not interpreted; SetCarriedValue1(v) stores v - 1 and
//                                  GetCarriedValue1 returns the stored value
//   carried value 2      0         not interpreted
//   private              0         1 = private entry
// and the desktop's own data, all 0 or empty initially: object id, linked-calendar id (0 for an
// object of the own calendar data, else the id of the calendar linked to another installation
// through which it was loaded), the calendar list (OmbraBenIdList), the external references,
// member number and automatic-entry source, change sequence number and import status (bit 0 =
// imported from another program).
//
// Rules of this implementation:
//   - SetId(id, linkedKalId) sets both ids and makes the reminder's object id follow the object
//     id. When the object id changes, the reminder's own id is cleared (0) and, for recurring
//     objects, the recurrence's IdW too, and its ObjectIdW becomes the new id: a stored reminder
//     or recurrence belongs to one object, so a copy that gets a new id gets new parts as well.
//   - ClearStatus drops the confirmation states (every calendar of the list keeps its place with
//     state 0 and login 0) and the import status (0).
//   - External references: a text of at most 255 characters, a kind, a date, a time and a
//     sequence number. Kind and text identify a reference: GetExternalRef(text, kind) finds the
//     first reference of that kind with exactly that text, or with an empty or null text the
//     first of that kind; ChangeExternalRef replaces the first reference of its kind and text
//     or appends it; AddExternalRef appends without looking; DeleteExternalRef and
//     DeleteExternalRefsPrefix remove every reference of the kind whose text equals, or begins
//     with, the given text and return how many they removed.
//   - CopyFrom copies everything, the ids and the desktop's data included. Each class has its
//     own CopyFrom that copies the base and its own fields; the recurring classes copy the
//     recurrence part too. The copy constructors are protected: a copy is made with GetCopy or
//     with CopyFrom into an object of the wanted class.
//   - Compare(other) returns the KalChangeMask bits of the points in which the two objects
//     differ, 0 when they are equal:
//       0x01 member number or source      0x02 note          0x04 text
//       0x08 type: Typ, done mark, date of the last occurrence done, the appointment's read
//            mark, the task's AlarmBis and priority, and the two carried values
//       0x10 reminder (its seven fields, the e-mail addresses, the dialog flag)
//       0x20 calendar list (the same calendars with the same states and logins, in any order)
//       0x40 date (appointment's Datum; event's and task's Von and Bis)
//       0x80 time (appointment's Von and Bis)
//       0x100 recurrence rule (or one object recurring and the other not)
//       0x200 import status   0x400 external references (in any order)   0x800 private mark
//     Ids, the change sequence number, the last-modified stamp and the ids of the reminder and
//     the recurrence are not compared. Objects of different families (appointment, event, task)
//     differ in 0x04, 0x08, 0x40 and 0x80 besides what the common data give.
//   - HasTime is 1 for appointments (single and recurring), else 0. GetBaseDate and GetBaseTime
//     give the object's start as reminders count from it: an appointment its Datum and Von; an
//     event its Von and no time; a task its Von, or its Bis when Von is no date, and no time; a
//     recurring task its Bis (its Von is the fixed day number 1). A recurring object's reminder
//     is reckoned from its occurrences, so its base date is only what its fields hold (a
//     recurring appointment's Datum is set only for an occurrence, a recurring event's Von is
//     always no date).
//
// Stream: GetStreamSize, FillStream and ReadFromStream as KalObjectStream.h describes them.
// FillStream returns the pointer behind the last byte written, or null (writing nothing) when
// the object's stream would exceed 2^31 - 1 bytes (GetStreamSize then gives -1).
// ReadFromStream returns 1 on success, with the cursor moved past the object's outermost block
// and the remaining length reduced by the same count; on failure 0, cursor and length unchanged.
#include <cstdint>
#include <memory>
#include <vector>

#include "KalChangeMask.h"
#include "KalObjectType.h"
#include "OmbraBenIdList.h"
#include "OmbraErinnerung.h"
#include "String.h"
#include "XDatum.h"
#include "XTime.h"

// Bits of OmbraObject::GetSummaryMarks: some calendar of the object holds that confirmation state.
enum KalSummaryMark : int32_t {
    KalSummaryOpen = 0x1,       // state 1, a confirmation is asked for
    KalSummaryAccepted = 0x2,   // state 2
    KalSummaryDenied = 0x4,     // state 3
    KalSummaryAll = 0x7,
};

class KalStreamReader;
class KalStreamWriter;
class OmbraWiederkehrend;
class FileSet;
class Table;

class OmbraObject {
public:
    // An external reference: the object's identity in another program or installation.
    struct ExternalRef {
        static constexpr int MaxTextLength = 255;

        char Text[MaxTextLength + 1] = {};   // zero-terminated
        int32_t Kind = 0;                    // 1 iCalendar UID, 2 Outlook item, 3..6 handheld, 7 installation
        XDatum Datum;                        // date of the last revision seen
        XTime Zeit;                          // time of the last revision seen
        int32_t SeqNo = 0;                   // sequence number of the last revision seen

        // 0 on success; -1 (text unchanged) for a null text or one longer than 255 characters.
        int SetText(const char* text);
        int SetText(const String& text);
        int TextLength() const;
        // 1 when the text is zero-terminated within its 256 bytes.
        int IsValid() const;
        bool operator==(const ExternalRef& other) const;
    };

    virtual ~OmbraObject();

    // The virtual operations, in the order of the object classes.
    virtual std::unique_ptr<OmbraObject> GetCopy() const = 0;
    virtual void SetId(int32_t id, int32_t linkedKalId);
    virtual int HasTime() const = 0;
    virtual XDatum GetBaseDate() const = 0;
    virtual XTime GetBaseTime() const = 0;
    virtual int IsWiederkehrend() const = 0;
    virtual int32_t Compare(const OmbraObject& other) const = 0;
    virtual int32_t GetStreamSize(int shortForm, int version) const = 0;
    virtual unsigned char* FillStream(unsigned char* buffer, int shortForm, int version) const = 0;
    virtual int ReadFromStream(const unsigned char*& cursor, int32_t& remaining, long ignored, int version) = 0;

    // The object's kind, and its recurrence part (null for the plain classes).
    virtual KalObjectType GetKalObjectType() const = 0;
    virtual OmbraWiederkehrend* GetWiederkehrend() { return nullptr; }
    virtual const OmbraWiederkehrend* GetWiederkehrend() const { return nullptr; }

    int GetPrivate() const { return m_private; }
    void SetPrivate(int value) { m_private = value; }
    int HasNotiz() const { return m_notiz != nullptr; }
    const char* GetNotiz() const { return m_notiz.get(); }   // null without a note
    int GetNotizLength() const { return static_cast<int>(m_notizLen); }
    // Frees the old note and keeps a copy of the text; none for a null or empty text. 0 on
    // success, -1 when the copy cannot be allocated (the old note stays).
    int SetNotiz(const char* text);
    int SetNotiz(const String& text) { return SetNotiz(text.GetS()); }
    XDatum GetLastModifiedDate() const { return m_lastModDate; }
    XTime GetLastModifiedTime() const { return m_lastModTime; }
    void SetLastModified(XDatum date, XTime time)
    {
        m_lastModDate = date;
        m_lastModTime = time;
    }
    OmbraErinnerung& GetErinnerung() { return m_erinnerung; }
    const OmbraErinnerung& GetErinnerung() const { return m_erinnerung; }
    int32_t GetCarriedValue1() const { return m_carried1; }
    void SetCarriedValue1(int32_t value) { m_carried1 = static_cast<int32_t>(static_cast<uint32_t>(value) - 1u); }
    int32_t GetCarriedValue2() const { return m_carried2; }
    void SetCarriedValue2(int32_t value) { m_carried2 = value; }

    int32_t GetId() const { return m_id; }
    int32_t GetLinkedKalId() const { return m_linkedKalId; }
    OmbraBenIdList& GetIdList() { return m_idList; }
    const OmbraBenIdList& GetIdList() const { return m_idList; }
    int32_t GetMnr() const { return m_mnr; }
    int32_t GetFendral() const { return m_fendral; }
    void SetMnr(int32_t mnr, int32_t fendral)
    {
        m_mnr = mnr;
        m_fendral = fendral;
    }
    int32_t GetSeqNoChange() const { return m_seqNoChange; }
    void SetSeqNoChange(int32_t value) { m_seqNoChange = value; }
    int32_t GetStatusImport() const { return m_statusImport; }
    void SetStatusImport(int32_t value) { m_statusImport = value; }
    void ClearStatus();

    // Summary marks: which confirmation states any of the object's calendars holds. A calendar
    // view of an object (the web server's by-name requests) cuts its calendar list down to one
    // calendar and keeps what the others said here. They travel in the stream, are copied, and
    // are not compared: they describe calendars the receiver does not see.
    int32_t GetSummaryMarks() const { return m_summaryMarks; }
    void SetSummaryMarks(int32_t marks) { m_summaryMarks = marks & KalSummaryAll; }
    void SetSummaryMarksFromList();

    // 0 on success; -1 for a reference whose text is not zero-terminated within 256 bytes.
    int AddExternalRef(const ExternalRef& ref);
    // Nonzero (ref filled) while the index exists; 0 past the last reference (ref unchanged).
    int GetExternalRef(int index, ExternalRef& ref) const;
    // Nonzero (ref filled) when found; 0 otherwise (ref unchanged).
    int GetExternalRef(const char* text, int32_t kind, ExternalRef& ref) const;
    int ChangeExternalRef(const ExternalRef& ref);
    int DeleteExternalRef(const char* text, int32_t kind);
    int DeleteExternalRefsPrefix(const char* prefix, int32_t kind);
    void ClearExtRef() { m_extRefs.clear(); }
    int GetExternalRefCount() const { return static_cast<int>(m_extRefs.size()); }

    void CopyFrom(const OmbraObject& other);

    // The lines of the text of an appointment, event or task (ObjectText::GetNumberOfLines);
    // 1 for an object of no such family.
    int GetNumberOfLines() const;

    // ---- Persistence in the calendar data (file set 30) ----------------------------------------
    // Declared here, defined by the calendar engine's library (system/calendar/KalObjectDb.cpp):
    // a program that calls them links system_calendar. Each works inside a sub-transaction of
    // its own, joined with the caller's when one is open; the rules are those of KalObjectDb.h.
    //   Load(fs, id): fills this object from the stored object of that id, all parts included:
    //     0 loaded; -1 no such object (this object keeps its data but its calendar list is
    //     emptied, so that it reads as stored in no calendar); else an error code. An object
    //     of another family (an event for an appointment) is not loaded (an error).
    //   Load(fs, row): the same from a row of table 4, 5 or 6 that the caller selected.
    //   Save(fs): stores the object with all its parts exactly as it is (no checks, the
    //     change sequence number and last-modified stamp as the object carries them).
    //   DeleteDb(fs): deletes the stored object with all its parts; its external references
    //     stay behind in ExternalRefTable (25). Deleting an object that is not stored is no
    //     error.
    //   LoadNotiz(fs): reads the note of the stored object again.
    int Load(FileSet* fs, int32_t id);
    int Load(FileSet* fs, Table* row);
    int Save(FileSet* fs) const;
    int DeleteDb(FileSet* fs) const;
    int LoadNotiz(FileSet* fs);

protected:
    OmbraObject() = default;
    OmbraObject(const OmbraObject& other);
    OmbraObject& operator=(const OmbraObject&) = delete;

    int32_t CompareCommon(const OmbraObject& other) const;
    int32_t CompareRecurrence(const OmbraObject& other) const;

    // Block 1 of the stream (the head with the common part, the items, the note and the
    // reminder); the version is 1 to 3.
    int64_t HeadStreamSize(int version) const;
    void FillHead(KalStreamWriter& writer, int version) const;
    bool ReadHead(KalStreamReader& reader, int version);

private:
    std::unique_ptr<char[]> m_notiz;
    size_t m_notizLen = 0;
    OmbraErinnerung m_erinnerung;
    XDatum m_lastModDate;
    XTime m_lastModTime;
    int32_t m_carried1 = -1;
    int32_t m_carried2 = 0;
    int32_t m_private = 0;

    int32_t m_id = 0;
    int32_t m_linkedKalId = 0;
    int32_t m_mnr = 0;
    int32_t m_fendral = 0;
    int32_t m_seqNoChange = 0;
    int32_t m_statusImport = 0;
    int32_t m_summaryMarks = 0;
    OmbraBenIdList m_idList;
    std::vector<ExternalRef> m_extRefs;
};
