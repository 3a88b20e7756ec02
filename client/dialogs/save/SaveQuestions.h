#pragma once
// SaveQuestions: what the guarded save asks of its window: the message boxes and dialog 139,
// and the suspension of the window's automatic refresh. The calendar window answers with real
// message boxes; the tests answer from a script. Portable.
#include <string>

// The message-box styles the saves use and the answers they read (the platform's values).
enum SaveStyle : int {
    kStyleReport = 0x10,         // OK, stop icon
    kStyleOkCancel = 0x11,       // OK and Cancel, stop icon: OK goes on without this change
    kStyleYesNo = 0x34,          // Yes and No, exclamation icon
    kStyleYesNoCancel = 0x133,   // Yes, No and Cancel, exclamation icon, No the default
};
enum SaveAnswer : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

// Dialog 139's answers.
enum NoRightsAnswer : int { kNoRightsCancel = 0, kNoRightsLeaveOut = 1, kNoRightsWithMark = 2 };

class SaveQuestions {
public:
    virtual ~SaveQuestions() = default;
    // A message box with the text, caption and style; the answer (SaveAnswer).
    virtual int Ask(const std::string& text, const std::string& caption, int style) = 0;
    // Dialog 139 "No access-rights" with the text; offerMark 1 shows the button that enters the
    // object with a confirmation mark. NoRightsAnswer.
    virtual int AskNoRights(const std::string& text, int offerMark) = 0;
    virtual void SuspendRefresh() = 0;
    virtual void ResumeRefresh() = 0;
};
