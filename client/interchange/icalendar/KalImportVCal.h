#pragma once
// KalImportVCal: the import reader for iCalendar 2.0 and vCalendar 1.0 files (".ics", ".vcs").
//
// ImportFile opens the file, checks the calendar frame (BEGIN:VCALENDAR ... END:VCALENDAR),
// notes the version, hands every VEVENT and VTODO to the component import (ImportComponent),
// skips every other component, and collects warning lines for the user in `warnings`. It
// returns the error text that stopped the import, or an empty text. Objects stored before an
// error stay stored; the warnings gathered so far stay readable.
//
// Four virtual hooks decide what is done with an imported object (handling of deleted objects,
// saving, the calendar, the mail distribution), so that the client and the worker's mail import
// use the same reader with their own rules. They are, in this order after the destructor:
// RefuseDeletedObjects, SaveObject, GetImportKal, DistObject. The stages behind the reading of
// a component (identity, object, reminder, calendar, storing) run in ImportObject.
//
// The component import, in the order it runs after the component's lines have been read:
//   1. IdentifyObject: the UID names an own object, an object of a linked calendar, or an
//      object with that external reference; the revision checks weigh an existing object
//      against the imported one (SEQUENCE and LAST-MODIFIED), and may ignore the component.
//   2. DecideKind, the object (the existing one, one made again under its old id, or a new one
//      without a calendar) and FillObject.
//   3. StampRevision: the change sequence number, the last-modified stamp and, for an object
//      known by its external reference, that reference.
//   4. ReadReminder (VALARM), AssignCalendar (calendar and confirmation state), StoreObject
//      (save, delete or connection save, and the distribution).
// An imported object is stored once and distributed once: when the SaveObject hook has
// stored it through the engine, the storing stage does not store it again.
//
// Input from outside is bounded by `limits` (KalImportLimits.h): the size of the file, the
// length of a line and of names and parameters, the number of parameters of a line, the depth
// of nested components and their number. Each bound ends the import with its own error text.
// The warnings text is a String and so holds at most 32767 characters: when it is full, one
// last line says that further warnings were left out, and droppedWarnings counts them.
//
// Comparisons: property and component names and the values named by the import (BEGIN,
// END, VCALENDAR, VALARM, PRIVATE, COMPLETED, ...) are compared byte for byte, as the
// system's own files write them. Parameter names, the values of ENCODING, VALUE and RELATED,
// and the part names and FREQ value of recurrence rules are compared without regard to ASCII
// letter case, as iCalendar defines them.
//
// Lines end in CR LF or in LF alone (either may be folded by a blank after it); a CR that is
// not followed by LF is an error. A UTF-8 byte order mark in front of the first line is
// skipped. Text values (not BASE64 ones) that are UTF-8 are converted to the system's 8-bit
// text; other text is kept byte for byte (TextCharset.h says how the two are told apart).
//
// The reader is used by one thread at a time; it serves one ImportFile (or ImportData) call.
// A large input that is imported into an engine is read ahead on a thread of its own (the
// reading of the next components overlaps the storing of the last ones); the hooks, the stages
// of the component import and the engine are called on the caller's thread only, and the
// warnings, the result and what is stored are the same as with one thread (KalImportReadAhead.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ComponentIdentity.h"
#include "ComponentProperties.h"
#include "ContentLine.h"
#include "ImportByteSource.h"
#include "KalImportEngine.h"
#include "KalImportLimits.h"
#include "KalObjectType.h"
#include "OmbraObject.h"
#include "OmbraWiederkehrend.h"
#include "RecurrenceMapping.h"
#include "String.h"
#include "XDatum.h"

class ComponentQueue;

// Results of the steps of the component import that may ignore a component.
enum KalImportStep {
    KalStepDone = 0,      // go on
    KalStepIgnored = 1,   // the component is ignored (its warning has been added); result ""
    KalStepFailed = -1,   // the file import ends with the error text
};

class KalImportVCal {
public:
    // The engine is not owned and may be null: the reader then reads and builds the objects
    // without storing them. importKal: the calendar of objects whose calendar the file does
    // not settle (GetImportKal), 0 for none.
    KalImportVCal(KalImportEngine* kalender, int32_t importKal);
    virtual ~KalImportVCal();
    KalImportVCal(const KalImportVCal&) = delete;
    KalImportVCal& operator=(const KalImportVCal&) = delete;

    // --- Hooks --------------------------------------------------------------------------------
    // Asked when the file carries an object with this installation's own UID that no longer
    // exists here: 0 makes it again, non-zero refuses it. Here: 0.
    virtual int RefuseDeletedObjects();
    // 0 refuses the object (the component import then ignores it with warning 476). Here: 1
    // without the engine for an object of a linked calendar (its linked-calendar id above 0),
    // else the engine's SaveObjectWithAll (0 without an engine). When that call has stored the
    // object (KalImportEngine.h), the storing stage does not store it a second time.
    virtual int SaveObject(OmbraObject& object, KalObjectType kind);
    // The calendar for an object whose calendar the file does not settle (0: none); ask (the
    // confirmation state) and login may be changed. Here: importKal, both left unchanged.
    virtual int32_t GetImportKal(OmbraObject& object, KalObjectType kind, int32_t& ask, int32_t& login);
    // Mails the object to the users of its other calendars (as deleted when deleted is set),
    // with distFrom as the sender; each mail that failed adds warning 480 with its address.
    virtual void DistObject(OmbraObject& object, KalObjectType kind, int deleted);

    // --- Reading ------------------------------------------------------------------------------
    // Imports the file; the empty text on success, else the error that stopped the import.
    String ImportFile(const char* fileName);
    // The same for a file's bytes in memory (a mail attachment); the bytes are not copied and
    // must stay alive during the call.
    String ImportData(const void* data, size_t size);

    // Opens the bytes for reading line by line with ReadContentLine, without importing (a
    // tool that looks at a file's lines). The bytes must stay alive while they are read.
    void OpenData(const void* data, size_t size);

    // Appends a warning line (CR LF in front when warnings is not empty).
    void AddWarning(const String& text);
    void AddWarning(const char* text);

    // The next logical line of the open file: unfolded, split and decoded. Always a line; a
    // failure is reported in its error text, and reading stops at the byte that caused it.
    ContentLinePtr ReadContentLine();
    // Maps one RRULE value onto the recurrence part (kinds 0 to 6): the begin date first, then
    // end date or count, kind and parameters. The empty text on success, else the error; the
    // warnings are added on the way, whatever the result.
    String ReadRecurrenceRule(OmbraWiederkehrend& recurrence, XDatum begin, const char* rule);
    // The two halves of ReadRecurrenceRule: the rule split into its parts (the empty text, or
    // the error), and the parts (or the split's error) mapped onto the recurrence part.
    String SplitRecurrenceRule(const char* rule, ContentLine& parts);
    String MapRecurrenceRule(OmbraWiederkehrend& recurrence, XDatum begin, const ContentLine& parts,
                             const String& splitError);
    // MapRecurrenceRule in two steps: the mapping recorded from the parts alone (no object, no
    // warning given yet: any thread), and the recording replayed on the recurrence part with
    // its warnings (the error or the empty text).
    static void MapRule(RecurrenceMapping& mapping, XDatum begin, const ContentLine& parts, const String& splitError);
    String ApplyRule(OmbraWiederkehrend& recurrence, const RecurrenceMapping& mapping);
    // Reads a component whose BEGIN line has just been read: VEVENT and VTODO go to
    // ImportComponent, every other component is skipped. The empty text, or the error.
    String ReadComponent(const char* componentName);
    // The context line put before an object's warnings and errors ("Concerning the ...").
    String ObjectSummary(const char* componentName, const ContentLine* start, const ContentLine* summary);
    // Reads one VEVENT or VTODO up to its END line into ComponentProperties, then runs
    // ImportObject on it. The empty text, or the error text that ends the file import.
    String ImportComponent(const char* componentName);

    // --- Building blocks of the component import -------------------------------------------
    // The object kind of the component (3 for VTODO; 5 all-day event or 1 appointment for
    // VEVENT; one higher with an RRULE).
    int DecideKind(ComponentProperties& properties, KalObjectType& kind, String& error);
    // Sets the object's note, private mark, completion, type, text, priority, dates and times
    // and recurrence from the component. The end of an all-day event given as a date
    // (DTEND;VALUE=DATE) is exclusive: the event's last day is the day before it.
    int FillObject(ComponentProperties& properties, KalObjectType kind, OmbraObject& object, String& error);
    // Stage 2: identity by UID. KalStepDone (identity filled: an existing object, one to make
    // again, or a new one), KalStepIgnored, or KalStepFailed with the error (434).
    int IdentifyObject(ComponentProperties& properties, ComponentIdentity& identity, String& error);
    // The revision check against an existing object with the warnings of the table: older,
    // changed here at the same sequence, the same, changed here at a higher sequence.
    // KalStepDone to accept, KalStepIgnored.
    int CheckRevision(ComponentProperties& properties, const OmbraObject& existing, int olderId, int changedId,
                      int sameId, int changedAboveId);
    // The revision stamp of the built object (after FillObject).
    void StampRevision(ComponentProperties& properties, const ComponentIdentity& identity, OmbraObject& object);
    // The reminder from the VALARM's ACTION and TRIGGER.
    void ReadReminder(ComponentProperties& properties, KalObjectType kind, OmbraObject& object);
    // The calendar and the confirmation state: KalStepDone or KalStepIgnored (474, 475).
    int AssignCalendar(ComponentProperties& properties, const ComponentIdentity& identity, KalObjectType kind,
                       OmbraObject& object);
    // Saves, deletes or connection-saves the object and distributes it. The warnings tell of a
    // refusal; nothing here ends the file import.
    void StoreObject(ComponentProperties& properties, ComponentIdentity& identity, KalObjectType kind,
                     OmbraObject& object);
    // The text of the UID as the import uses it (at most 255 bytes, the room of an external
    // reference).
    static String UidText(const ComponentProperties& properties);

    // A warning of the component: the object summary as a line of its own before its first one.
    void ComponentWarning(ComponentProperties& properties, const char* text);
    // An error text of the component: the object summary directly in front of the text.
    String ComponentError(ComponentProperties& properties, const char* text);
    String ComponentError(ComponentProperties& properties, const String& text);

    // --- State and options --------------------------------------------------------------------
    int32_t version = 1;                     // 1 or 2: the first digit of the VERSION line
    String warnings;                         // warning lines joined by CR LF
    KalImportEngine* kalender;               // not owned; may be null
    int32_t importKal;                       // the calendar returned by GetImportKal
    int warnIgnored = 1;                     // report objects skipped as older or the same
    int warnRefused = 1;                     // a refused deleted object ends the import with 434
    int askAlways = 0;                       // every imported object gets a confirmation mark
    int askOnOverlap = 0;                    // overlapping appointments get a confirmation mark
    int markImported = 1;                    // mark objects named by an external reference
    int alwaysImportKal = 0;                 // GetImportKal also for objects that name a calendar
    String distFrom;                         // the sender handed to the distribution; empty: none
    int deleteMode = 0;                      // delete the file's objects instead of saving them
    int32_t subclassValue = 0;               // free for a subclass
    KalImportLimits limits;                  // bounds on the input
    int32_t droppedWarnings = 0;             // warnings left out because warnings was full
    int readAhead = 1;                       // read a large input ahead on a second thread
    uint64_t readAheadMinBytes = 1u << 20;   // the size from which an input counts as large

protected:
    // The stages after reading: identity, kind and fields, reminder, calendar and storing.
    // Without an engine the object is only built (BuildObject) and not stored.
    virtual String ImportObject(ComponentProperties& properties);
    // DecideKind, a new object of the kind, FillObject.
    int BuildObject(ComponentProperties& properties, std::unique_ptr<OmbraObject>& object, KalObjectType& kind,
                    String& error);

    // Walks the open input, with the reading on a second thread when readAhead applies: the
    // body of ImportFile and ImportData (a subclass may bracket it, as the batched import does).
    virtual String RunImport();

private:
    // The file walk: the frame, the version and every component; the error that ended it.
    String WalkFile();
    // The walk with every component imported as soon as it is read, on the caller's thread.
    String RunOnThisThread();
    // Where ImportComponent delivers a component it has read: ImportObject at once, or the
    // queue of the importing thread.
    String HandOver(ComponentProperties& properties);
    // Takes the values that identifying and building the object use from the component's
    // lines (its UID text, dates, the rule's parts) before it is handed over.
    void TakeValues(ComponentProperties& properties);
    // A read-ahead import (KalImportReadAhead.cpp): the importing side on the caller's thread,
    // the reading side on its own, and how a component read ahead is queued.
    String RunWithReadAhead();
    void ReadAhead(ComponentQueue& queue);
    String QueueComponent(ComponentProperties& properties);
    // A warning of the reading of a component (ComponentWarning, or the read-ahead's list).
    void ReadingWarning(ComponentProperties& properties, const char* text);
    // ComponentWarning with its lines going to the list when one is given.
    void ComponentWarningTo(std::vector<String>* list, ComponentProperties& properties, const char* text);
    // An error text in the component's summary: the summary, then as much of the text as fits.
    static String InSummary(const String& summary, const char* text);
    // The error text of a line that ended at the end of the input: the limit, a read error or
    // the text given.
    const char* EndOfInputError(int fallbackId);
    void RuleWarning(int id);
    static String MapRuleSteps(RecurrenceMapping& mapping, XDatum begin, const ContentLine& parts,
                               const String& splitError);
    // Counts a component against limits.maxComponents: 0, or -1 with the error text.
    int CountComponent(String& error);
    void SetLimitError(ContentLine& line, const char* format, unsigned long long limit);

    // The importing side's own state.
    ComponentProperties* m_component = nullptr;   // the component whose rule is read
    int m_savedByHook = 0;                        // the SaveObject hook stored the object
    int m_warningsFull = 0;
    uint64_t m_inputBytes = 0;               // the size of the input (0: not known)
    ComponentQueue* m_readAhead = nullptr;   // the queue of a read-ahead import, else null

    // The reading's own state: when the input is read ahead, only the reading thread uses it.
    // A cache line's worth of room keeps it apart from the fields above, so that the two threads
    // do not write into one line (each such write takes the line away from the other core). (Not
    // alignas: an over-aligned object on the stack is not reliably aligned by every compiler of
    // Windows programs.)
    char m_apart[64] = {};
    ImportByteSource m_file;
    std::string m_nameScratch;   // name of the line being read
    std::string m_paramNameScratch;
    std::string m_paramValueScratch;
    String m_endOfInputText;
    int32_t m_readVersion = 1;   // the version as read so far (version follows it)
    uint32_t m_depth = 0;
    uint32_t m_components = 0;
    std::vector<ComponentProperties*> m_openComponents;   // components being read, outermost first
    std::vector<String> m_readWarnings;                   // read ahead: warning lines since the last component
};
