#pragma once
// SichCallback: the backup tool's partner for everything the user sees and answers: the list
// of progress lines, the questions (next disc, restore this entry?), the abort button, and the
// restore selection with its matching. The archive (SichArchive) calls the seven operations
// below, each with itself as the first argument.
//
// This class holds the portable logic; a user interface derives from it and supplies the
// primitives (ListLine, Ask, PumpMessages, WaitForOk). The Windows program's progress dialog is
// SichCallbackWin. Tests derive their own.
#include "SichSelection.h"

#include <string>
#include <vector>

class SichArchive;

class SichCallback {
public:
    SichCallback();
    virtual ~SichCallback();
    SichCallback(const SichCallback&) = delete;
    SichCallback& operator=(const SichCallback&) = delete;

    // --- the archive's calls, in their slot order
    // 1 go on (after the disc was changed), 0 refused. drive: the archive's drive, or null
    // when reading (then no disc is emptied).
    virtual int AskNextDisc(SichArchive* archive, const char* drive);
    // 1 go on, 0 the user has aborted.
    virtual int ShowFile(SichArchive* archive, const char* path);
    virtual int ShowTable(SichArchive* archive, long fileset, long table);
    // 1 restore the stored file (path rewritten to where it goes), 0 not.
    virtual int FilterFile(SichArchive* archive, std::string& path);
    // 1 restore the table, 0 not.
    virtual int FilterTable(SichArchive* archive, long fileset, long table);
    virtual void AddLine(SichArchive* archive, const char* text);
    // 1 go on, 0 the user has aborted.
    virtual int MayContinue(SichArchive* archive);

    // --- the restore selection, in the order the items are given. 0, or -1 when a pattern or
    // destination is longer than 199 characters (the item is not taken).
    int SelectFileset(long fileset);
    int SelectTable(long fileset, long table);
    int SelectPattern(const std::string& pattern, bool recursive);
    int SelectPatternTo(const std::string& pattern, const std::string& destination, bool recursive);
    int SelectAll();
    const std::vector<SichSelection>& GetSelection() const { return m_selection; }

    void SetAsk(bool on) { m_ask = on; }
    void SetNoWait(bool on) { m_noWait = on; }
    void SetViewMode(bool on) { m_viewMode = on; }
    bool GetAsk() const { return m_ask; }
    bool GetNoWait() const { return m_noWait; }
    bool GetViewMode() const { return m_viewMode; }
    bool IsAborted() const { return m_aborted; }
    bool IsDone() const { return m_done; }
    // Problems that were only listed (a refused path, a file that could not be restored, ...):
    // the run goes on, but it did not do everything it was asked.
    void NoteProblem() { ++m_problems; }
    int GetProblemCount() const { return m_problems; }

    // Lists a line of progress.
    void List(const std::string& text);
    // Before a backup onto a disc in drive "a:" (only that drive): asks once whether the
    // files in the disc's root may be deleted, and deletes them (not the directories).
    virtual void ClearDiscRoot(const char* drive);
    // The end of the run: OK becomes available, Abbrechen not; unless no wait was asked for,
    // waits until OK is pressed.
    virtual void EndOfRun();

protected:
    enum Answer { AnswerOk, AnswerCancel, AnswerYes, AnswerNo };
    enum QuestionKind {
        QuestionOkCancel,      // warning icon, OK and Cancel
        QuestionYesNo,         // question icon, Yes and No
        QuestionYesNoCancel,   // question icon, Yes, No and Cancel
    };
    virtual void ListLine(const std::string& text) = 0;
    virtual Answer Ask(QuestionKind kind, const std::string& text, const std::string& caption) = 0;
    // Takes and dispatches the messages waiting for the program's one thread.
    virtual void PumpMessages() {}
    // Enables OK and disables Abbrechen; unless noWait, waits until OK is pressed.
    virtual void WaitForOk(bool noWait) { (void)noWait; }

    void SetAborted() { m_aborted = true; }
    void SetDone() { m_done = true; }

private:
    int Append(SichSelection item);

    std::vector<SichSelection> m_selection;
    bool m_done = false;
    bool m_aborted = false;
    bool m_ask = false;
    bool m_noWait = false;
    bool m_viewMode = false;
    int m_problems = 0;
};
