// KalImportVCal: the file walk, the hooks, the object summary and the warnings of the import
// reader (see KalImportVCal.h).
#include "KalImportVCal.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "ICalValueParsers.h"
#include "KalImportTexts.h"
#include "LocaleText.h"

namespace {

// This is also the largest signed 16-bit value, so a byte count up to it survives the casts to
// short made for String::Set.
constexpr int kMaxStringLength = 32767;
// The longest piece of a file's text that goes into an object summary or a section name.
constexpr size_t kMaxQuotedText = 1000;

// Appends at most maxBytes bytes of the text (up to its first 0 byte); a cut text ends in "...".
void AppendClipped(String& target, const char* text, size_t maxBytes)
{
    size_t n = std::strlen(text);
    if (n <= maxBytes) {
        target.Add(text);
        return;
    }
    String part;
    // The limits passed in here are at most 32766, so the cast keeps the value. The three dots
    // come on top of maxBytes: a summary of 1200 bytes with the limit 1000 adds 1003 bytes.
    part.Set(text, static_cast<short>(maxBytes));
    target.Add(part);
    target.Add("...");
}

// Decrements the nesting depth when a component's reading ends.
struct DepthGuard {
    // Counting in the constructor and the destructor keeps the depth right on every way out of a
    // component, including error returns and exceptions. The counter must outlive the guard, which
    // holds only a reference.
    explicit DepthGuard(uint32_t& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    uint32_t& m_depth;
};

// The size of an open file, or -1 when it cannot be told.
long long FileSize(std::FILE* file)
{
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0)
        return -1;
    long long size = _ftelli64(file);
    // The position must be back at the first byte, because the same open file is read from there
    // afterwards; a failed rewind therefore counts as an unknown size.
    if (_fseeki64(file, 0, SEEK_SET) != 0)
        return -1;
#else
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    long long size = ftello(file);
    if (fseeko(file, 0, SEEK_SET) != 0)
        return -1;
#endif
    return size;
}

}   // namespace

KalImportVCal::KalImportVCal(KalImportEngine* kalenderEngine, int32_t importKalId)
    : kalender(kalenderEngine), importKal(importKalId)
{
}

KalImportVCal::~KalImportVCal() = default;

// --- Hooks ---------------------------------------------------------------------------------

int KalImportVCal::RefuseDeletedObjects()
{
    return 0;
}

int KalImportVCal::SaveObject(OmbraObject& object, KalObjectType kind)
{
    // An object of a linked calendar is accepted without being stored here, and m_savedByHook
    // stays as it was, so the storing stage is not told that a save took place.
    if (object.GetLinkedKalId() > 0)
        return 1;
    if (!kalender)
        return 0;
    int stored = 0;
    int result = kalender->SaveObjectWithAll(kind, object, stored);
    // Acceptance and storage are separate answers: the engine may accept the object without having
    // stored it, and only both together set the flag that prevents a second save.
    if (result && stored)
        m_savedByHook = 1;
    return result;
}

int32_t KalImportVCal::GetImportKal(OmbraObject&, KalObjectType, int32_t&, int32_t&)
{
    return importKal;
}

void KalImportVCal::DistObject(OmbraObject& object, KalObjectType kind, int deleted)
{
    if (!kalender)
        return;
    std::vector<KalDistFailure> failures;
    // Exactly one of the two object pointers is set: the first for a deletion, the second for a
    // new or changed object. An empty distFrom is passed as null, meaning no sender.
    kalender->DistObject(kind, deleted ? &object : nullptr, deleted ? nullptr : &object,
                         distFrom.Length() ? distFrom.GetS() : nullptr, failures);
    for (const KalDistFailure& failure : failures) {
        String address;
        kalender->GetCalendarEMail(failure.calendarId, failure.addressIndex, address);
        // The text holds "%s" once; the address goes in its place (never as a format).
        const char* pattern = KalImportText(480);
        // The text is cut around the mark, so text 480 must keep its "%s"; the 2 added to the mark
        // below skips these two characters.
        const char* mark = std::strstr(pattern, "%s");
        String text;
        text.Set(pattern, static_cast<short>(mark - pattern));
        AppendClipped(text, address.GetS(), kMaxQuotedText);
        text.Add(mark + 2);
        AddWarning(text);
    }
}

// --- Warnings ------------------------------------------------------------------------------

void KalImportVCal::AddWarning(const char* text)
{
    // Once the closing notice is written nothing more is appended, not even a warning short enough
    // to fit, so the notice stays the last line and the rest are only counted.
    if (m_warningsFull) {
        ++droppedWarnings;
        return;
    }
    size_t length = std::strlen(text);
    size_t separator = warnings.Length() ? 2 : 0;
    // Room for a line break and the notice is kept free after each accepted warning, so the notice
    // itself can still be added later. With a notice of 60 bytes the reserve is 62: at 32700 bytes
    // used, a warning of 3 bytes fits exactly (32700 + 2 + 3 + 62 = 32767), while one of 4 bytes
    // is replaced by the notice.
    size_t reserve = 2 + std::strlen(KalTextWarningsCut);
    if (size_t(warnings.Length()) + separator + length + reserve > size_t(kMaxStringLength)) {
        if (warnings.Length())
            warnings.Add("\r\n");
        warnings.Add(KalTextWarningsCut);
        m_warningsFull = 1;
        // The warning that brought on the notice is itself lost, so it counts as dropped too.
        ++droppedWarnings;
        return;
    }
    if (separator)
        warnings.Add("\r\n");
    warnings.Add(text);
}

void KalImportVCal::AddWarning(const String& text)
{
    AddWarning(text.GetS());
}

void KalImportVCal::ComponentWarning(ComponentProperties& properties, const char* text)
{
    ComponentWarningTo(nullptr, properties, text);
}

void KalImportVCal::ReadingWarning(ComponentProperties& properties, const char* text)
{
    // During a read-ahead import this runs on the reading thread, while the warnings text belongs
    // to the caller's thread; the line is therefore collected in a list instead of being added
    // directly.
    ComponentWarningTo(m_readAhead ? &m_readWarnings : nullptr, properties, text);
}

void KalImportVCal::ComponentWarningTo(std::vector<String>* list, ComponentProperties& properties, const char* text)
{
    auto add = [&](const char* line) {
        if (list)
            list->push_back(String(line));
        else
            AddWarning(line);
    };
    // The flag is set only when a summary line was really written. A warning raised before the
    // start or summary is known goes out alone, and a later one tries again.
    if (!properties.summaryLineWritten) {
        String summary =
            ObjectSummary(properties.componentName.GetS(), properties.start.get(), properties.summary.get());
        if (summary.Length()) {
            add(summary.GetS());
            properties.summaryLineWritten = 1;
        }
    }
    add(text);
}

String KalImportVCal::ComponentError(ComponentProperties& properties, const char* text)
{
    return InSummary(ObjectSummary(properties.componentName.GetS(), properties.start.get(), properties.summary.get()),
                     text);
}

String KalImportVCal::InSummary(const String& summary, const char* text)
{
    String result = summary;
    AppendClipped(result, text, kMaxStringLength - 1 - size_t(result.Length()));
    return result;
}

String KalImportVCal::ComponentError(ComponentProperties& properties, const String& text)
{
    return ComponentError(properties, text.GetS());
}

// Either line may be null. An event is described by its summary and start, whichever exist;
// another component only by its summary, its start being ignored. With nothing to show the result
// is empty, which callers take as "no summary".
String KalImportVCal::ObjectSummary(const char* componentName, const ContentLine* start, const ContentLine* summary)
{
    String result;
    if (std::strcmp(componentName, "VEVENT") == 0) {
        if (!start && !summary)
            return result;
        result = KalImportText(412);
        if (summary) {
            AppendClipped(result, summary->GetValueText(), kMaxQuotedText);
            result.Add("' ");
        }
        if (start) {
            result.Add(KalImportText(558));
            XDateTime begin = ParseDateTime(start->GetValueText());
            if (begin.IsValid()) {
                result.Add(LocaleDatumText(begin.GetDatum()));
                result.Add(" ");
                result.Add(LocaleZeitText(begin.GetTime()));
            } else {
                // A start that cannot be parsed is quoted as it stands in the file, so the user
                // can still find the event.
                AppendClipped(result, start->GetValueText(), kMaxQuotedText);
            }
        }
        result.Add(": ");
        return result;
    }
    if (summary) {
        result = KalImportText(413);
        AppendClipped(result, summary->GetValueText(), kMaxQuotedText);
        result.Add("': ");
    }
    return result;
}

// --- The file walk ---------------------------------------------------------------------------

String KalImportVCal::ImportFile(const char* fileName)
{
    version = 1;
    std::FILE* file = fileName ? std::fopen(fileName, "rb") : nullptr;
    if (!file)
        return String(KalImportText(KalTextIdFileNotOpened));
    long long size = FileSize(file);
    // An unknown size (-1) passes this check; the limit also goes to the byte source below,
    // together with the file.
    if (size >= 0 && uint64_t(size) > limits.maxFileBytes) {
        std::fclose(file);
        return KalImportLimitText(KalTextFileTooLarge, limits.maxFileBytes);
    }
    if (m_file.OpenFile(file, limits.maxFileBytes) != 0)
        return String(KalTextOutOfMemory);
    // 0 stands for an unknown size and makes RunImport stay on one thread.
    m_inputBytes = size > 0 ? uint64_t(size) : 0;
    String result = RunImport();
    m_file.Close();
    return result;
}

String KalImportVCal::ImportData(const void* data, size_t size)
{
    version = 1;
    if (uint64_t(size) > limits.maxFileBytes)
        return KalImportLimitText(KalTextFileTooLarge, limits.maxFileBytes);
    m_file.OpenMemory(static_cast<const unsigned char*>(data), size, limits.maxFileBytes);
    m_inputBytes = size;
    String result = RunImport();
    m_file.Close();
    return result;
}

void KalImportVCal::OpenData(const void* data, size_t size)
{
    m_file.OpenMemory(static_cast<const unsigned char*>(data), size, limits.maxFileBytes);
}

String KalImportVCal::RunImport()
{
    // The reading state is reset for each run, so counts, version or warnings left by an earlier
    // import that stopped early do not carry over.
    m_depth = 0;
    m_components = 0;
    m_readVersion = 1;
    m_openComponents.clear();
    m_readWarnings.clear();
    // Read-ahead needs an engine and a known, non-zero size. With the default threshold of 1048576
    // bytes, an input of 1048575 bytes is still read on the caller's thread. The zero test keeps
    // an unknown size out even when the threshold is set to 0.
    if (readAhead && kalender && m_inputBytes && m_inputBytes >= readAheadMinBytes)
        return RunWithReadAhead();
    return RunOnThisThread();
}

String KalImportVCal::RunOnThisThread()
{
    String result = WalkFile();
    // This catches a VERSION line that follows the last component, or a file without components,
    // where no hand-over has copied the version.
    version = m_readVersion;
    return result;
}

String KalImportVCal::HandOver(ComponentProperties& properties)
{
    TakeValues(properties);
    if (m_readAhead)
        return QueueComponent(properties);
    // The version is published just before the import, so the stages see the value that held when
    // this component was read. In the queued case above it is left alone, since that branch runs
    // on the reading thread.
    version = m_readVersion;
    return ImportObject(properties);
}

String KalImportVCal::WalkFile()
{
    try {
        m_file.SkipUtf8Bom();
        ContentLinePtr line = ReadContentLine();
        if (line->HasError())
            return line->error;
        if (!line->NameIs("BEGIN") || !line->ValueIs("VCALENDAR"))
            return String(KalImportText(359));
        // The loop ends only through a return: at END, at a component's error, or at a line
        // carrying an error, which is also how a missing END shows up. Lines after END:VCALENDAR
        // are not read.
        for (;;) {
            line = ReadContentLine();
            if (line->HasError())
                return line->error;
            if (line->NameIs("BEGIN")) {
                // The name points into the current line, which must stay alive until the call
                // returns; ReadComponent still compares it with the END line after reading
                // everything in between.
                String result = ReadComponent(line->GetValueText());
                if (result.Length())
                    return result;
            } else if (line->NameIs("VERSION")) {
                // Only the first character counts: "2.0" gives 2. An empty value yields the 0
                // byte, which is no digit, so the version stays unchanged.
                char first = line->GetValueText()[0];
                if (first >= '0' && first <= '9')
                    m_readVersion = first - '0';
            } else if (line->NameIs("END")) {
                if (!line->ValueIs("VCALENDAR"))
                    return String(KalImportText(360));
                return String();
            }
        }
    } catch (const std::bad_alloc&) {
        // Exceptions from reading and from importing on this thread end here as an error text;
        // none derived from std::exception leaves the walk.
        return String(KalTextOutOfMemory);
    } catch (const std::exception&) {
        return String(KalTextOutOfMemory);
    }
}

String KalImportVCal::ReadComponent(const char* componentName)
{
    String error;
    if (CountComponent(error) != 0)
        return error;
    // The check comes before the guard raises the depth, so a refused component leaves it
    // untouched. With a limit of 2, a component inside a component is read and a third level is
    // refused; the VCALENDAR frame is not counted.
    if (m_depth >= limits.maxDepth)
        return KalImportLimitText(KalTextNestedTooDeeply, limits.maxDepth);
    DepthGuard depth(m_depth);

    if (std::strcmp(componentName, "VEVENT") == 0 || std::strcmp(componentName, "VTODO") == 0)
        return ImportComponent(componentName);

    for (;;) {
        ContentLinePtr line = ReadContentLine();
        if (line->HasError())
            return line->error;
        if (line->NameIs("BEGIN")) {
            // Skipping still descends through this method, so an event or task nested in a skipped
            // component is imported, and nested components count against both limits.
            String result = ReadComponent(line->GetValueText());
            if (result.Length())
                return result;
        } else if (line->NameIs("END")) {
            // END must name the innermost open component: END:VTIMEZONE while STANDARD is open
            // stops the import with an error naming STANDARD.
            if (line->ValueIs(componentName))
                return String();
            String result(KalImportText(356));
            AppendClipped(result, componentName, kMaxQuotedText);
            result.Add(KalImportText(357));
            return result;
        }
    }
}

int KalImportVCal::CountComponent(String& error)
{
    // The count covers the whole input, not one level, and is never lowered: with a limit of 3 the
    // fourth component fails, wherever it stands.
    if (++m_components > limits.maxComponents) {
        error = KalImportLimitText(KalTextTooManyComponents, limits.maxComponents);
        return -1;
    }
    return 0;
}
