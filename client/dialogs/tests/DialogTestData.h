#pragma once
// The dialog test kit's data: seeding a calendar engine's data with calendars (local or linked
// to another installation), logins with given rights, and objects; and the scripted questions
// a guarded save asks. Portable: the native tests seed a KalDataFolder, the Windows tests the
// engine of a logged-in calendar window.
#include <cstdint>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OmbraKalender.h"
#include "SaveQuestions.h"

namespace dialogtest {

inline const char* const kUserPassword = "Us3r-Pass!";

// A calendar with that name (serverName not empty: linked to another installation); its id.
int32_t AddCalendar(OmbraKalender& engine, const char* name, const char* serverName = "");
// A login with that name, password kUserPassword and the rights per calendar id; its id.
int32_t AddLogin(OmbraKalender& engine, const char* name, const std::map<int32_t, int32_t>& rights, int admin = 0);
// Logs the engine in as that login (password kUserPassword); false when it cannot.
bool LogInAs(OmbraKalender& engine, const char* name);

// A stored appointment on the date, from-to (hour and minute), in the calendars given (each
// with confirmation state 0); its stored form.
std::unique_ptr<OmbraTermin> StoreTermin(OmbraKalender& engine, XDatum date, int fromH, int fromM, int toH, int toM,
                                         const std::vector<int32_t>& kals, const char* text = "Meeting");

// One question a guarded save asked: text, caption and style (139 for dialog 139, with the
// offer of the mark in offerMark).
struct AskedQuestion {
    std::string text, caption;
    int style = 0;
    int offerMark = 0;
};

// Answers the save's questions from a script, in order, and records each. A question asked
// while a sub-transaction is open fails the test; so does one beyond the script (answered
// Cancel, or 0 for dialog 139). Reports (style 0x10) need no answer in the script.
class ScriptedQuestions : public SaveQuestions {
public:
    std::deque<int> answers;
    std::vector<AskedQuestion> asked;
    int suspended = 0, maxSuspended = 0;

    int Ask(const std::string& text, const std::string& caption, int style) override;
    int AskNoRights(const std::string& text, int offerMark) override;
    void SuspendRefresh() override { maxSuspended = std::max(maxSuspended, ++suspended); }
    void ResumeRefresh() override { --suspended; }

private:
    int Next(int fallback);
};

}   // namespace dialogtest
