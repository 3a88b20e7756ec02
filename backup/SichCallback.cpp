/*
 * Decides during a backup or restore which entries are restored and whether the run may go on,
 * while display and input go through the virtual ListLine, Ask, PumpMessages and WaitForOk. The
 * Select methods fill m_selection, and FilterFile and FilterTable test archive entries against it.
 * An abort is only the flag m_aborted, set by a Cancel answer in the filters or by the derived
 * class while messages are pumped; the next check turns it into a 0 for the archive.
 */
#include "SichCallback.h"

#include "SichArchive.h"
#include "SichFileSystem.h"
#include "SichPath.h"
#include "SichTexts.h"

using SichTexts::Format;

SichCallback::SichCallback() = default;
SichCallback::~SichCallback() = default;

int SichCallback::AskNextDisc(SichArchive*, const char* drive)
{
    if (Ask(QuestionOkCancel, SichTexts::Get(1), SichTexts::Get(2)) != AnswerOk)
        return 0;
    if (drive)
        ClearDiscRoot(drive);
    return 1;
}

int SichCallback::ShowFile(SichArchive*, const char* path)
{
    // List pumps messages once the line is out, so a waiting click on the abort button can already
    // count in the test below.
    List(std::string("Datei ") + (path ? path : ""));
    return m_aborted ? 0 : 1;
}

int SichCallback::ShowTable(SichArchive*, long fileset, long table)
{
    List(Format(8, {std::to_string(fileset), std::to_string(table)}));
    return m_aborted ? 0 : 1;
}

int SichCallback::FilterFile(SichArchive* archive, std::string& path)
{
    PumpMessages();
    if (m_aborted)
        return 0;
    const std::string stored = path;
    bool match = m_viewMode;
    if (!match) {
        // The first matching item wins, so the order of the Select calls decides where a file goes
        // when several items fit. Each item works on a fresh copy of the stored path, and only the
        // matching one's result reaches path.
        for (const SichSelection& item : m_selection) {
            std::string candidate = stored;
            if (item.MatchFile(candidate)) {
                match = true;
                path = candidate;
                break;
            }
        }
    }
    if (!match)
        return 0;
    if (!m_viewMode) {
        // Nothing from the archive decides where a file lands beyond what the selection names.
        if (!SichPath::IsSafeStoredPath(stored)) {
            // A warning that the user also sees in the box at the end of the run.
            std::string warning = Format(100, {stored});
            List(warning);
            NoteProblem();
            if (archive)
                archive->SetMessage(warning);
            return 0;
        }
        // Measured after the match has rewritten path: a short stored name can still pass the
        // limit through a long destination.
        if (path.size() > SichPath::MaxStoredPath) {
            List(Format(101, {stored}));
            NoteProblem();
            return 0;
        }
        if (m_ask) {
            // No skips just this file; Cancel ends the whole run through m_aborted.
            Answer a = Ask(QuestionYesNoCancel, Format(9, {stored}), SichTexts::Get(10));
            if (a == AnswerCancel) {
                m_aborted = true;
                return 0;
            }
            if (a != AnswerYes)
                return 0;
        }
    }
    List(stored);
    // View mode has listed the entry by now, and the 0 keeps it from being restored.
    return m_viewMode ? 0 : 1;
}

int SichCallback::FilterTable(SichArchive* archive, long fileset, long table)
{
    PumpMessages();
    if (m_aborted)
        return 0;
    bool match = m_viewMode;
    for (size_t i = 0; !match && i < m_selection.size(); ++i)
        match = m_selection[i].MatchTable(fileset, table);
    if (!match)
        return 0;
    if (m_ask && !m_viewMode) {
        Answer a =
            Ask(QuestionYesNoCancel, Format(5, {std::to_string(fileset), std::to_string(table)}), SichTexts::Get(6));
        if (a == AnswerCancel) {
            m_aborted = true;
            return 0;
        }
        if (a != AnswerYes)
            return 0;
    }
    List(Format(8, {std::to_string(fileset), std::to_string(table)}));
    if (m_viewMode || m_aborted)
        return 0;
    // Without an archive the mode counts as 0. In a mode other than 0 and 1 the table is refused
    // and counted as a problem, but m_aborted stays unset, so later entries still get their turn.
    int mode = archive ? archive->GetTransManagerMode() : 0;
    if (mode == 0 || mode == 1)
        return 1;
    List(SichTexts::Get(7));
    NoteProblem();
    return 0;
}

void SichCallback::AddLine(SichArchive*, const char* text)
{
    List(text ? text : "");
}

int SichCallback::MayContinue(SichArchive*)
{
    PumpMessages();
    return m_aborted ? 0 : 1;
}

void SichCallback::List(const std::string& text)
{
    ListLine(text);
    PumpMessages();
}

int SichCallback::Append(SichSelection item)
{
    // Both lengths are checked before the push, so a -1 leaves the selection unchanged.
    if (item.pattern.size() > SichPath::MaxSelectionText || item.destination.size() > SichPath::MaxSelectionText)
        return -1;
    m_selection.push_back(std::move(item));
    return 0;
}

int SichCallback::SelectFileset(long fileset)
{
    SichSelection s;
    s.kind = SichSelectFileset;
    s.fileset = fileset;
    return Append(s);
}

int SichCallback::SelectTable(long fileset, long table)
{
    SichSelection s;
    s.kind = SichSelectTable;
    s.fileset = fileset;
    s.table = table;
    return Append(s);
}

int SichCallback::SelectPattern(const std::string& pattern, bool recursive)
{
    SichSelection s;
    s.kind = recursive ? SichSelectRecursive : SichSelectPattern;
    s.pattern = pattern;
    return Append(s);
}

int SichCallback::SelectPatternTo(const std::string& pattern, const std::string& destination, bool recursive)
{
    SichSelection s;
    s.kind = recursive ? SichSelectRecursiveTo : SichSelectPatternTo;
    s.pattern = pattern;
    s.destination = destination;
    return Append(s);
}

int SichCallback::SelectAll()
{
    SichSelection s;
    s.kind = SichSelectAll;
    return Append(s);
}

void SichCallback::ClearDiscRoot(const char* drive)
{
    if (!drive || !SichPath::EqualNoCase(drive, "a:"))
        return;
    bool asked = false;
    for (const SichFoundFile& f : SichFileSystem::Find("a:\\*.*")) {
        if (f.directory)
            continue;
        // The question waits for the first plain file, so a disc that is empty or holds only
        // directories raises none. One Yes covers all the files.
        if (!asked) {
            asked = true;
            if (Ask(QuestionYesNo, SichTexts::Get(3), SichTexts::Get(4)) != AnswerYes)
                return;
        }
        std::string path = std::string("a:\\") + f.name;
        // Windows refuses to delete a read-only file, so the attributes go first.
        SichFileSystem::ClearAttributes(path);
        SichFileSystem::Remove(path);
    }
}

void SichCallback::EndOfRun()
{
    WaitForOk(m_noWait);
}
