#pragma once
// SichHost: what the command line driver asks of the program around it: the file dialog of
// the keyword "ask" and the one message box at the end of the run. The Windows program's
// progress dialog (SichCallbackWin) is also its host; tests supply their own.
#include <string>

class SichHost {
public:
    virtual ~SichHost() = default;
    // The archive's name from the user (save: for a new archive). 1 chosen, 0 cancelled.
    virtual int AskArchiveName(bool save, std::string& name) = 0;
    // The message box at the end of a run that did not do everything.
    virtual void ShowFinalMessage(const std::string& text, const std::string& caption) = 0;
};
