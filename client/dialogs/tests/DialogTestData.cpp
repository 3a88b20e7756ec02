/*
 * Seeds a calendar engine and plays the user who answers a guarded save. AddCalendar and AddLogin
 * take a new id from the engine, save a record under it and return that id, which then goes into
 * login rights and appointment lists. Ask and AskNoRights first record the question and then draw
 * on one shared answer queue through Next.
 */
#include "DialogTestData.h"

#include <gtest/gtest.h>

#include "DataBase.h"
#include "TransManager.h"

namespace dialogtest {

int32_t AddCalendar(OmbraKalender& engine, const char* name, const char* serverName)
{
    OmbraBenutzer kal;
    kal.SetId(engine.GetNextId(1));
    kal.SetText(name);
    kal.SetServerName(serverName);
    // Nothing is saved without a positive id; 0 tells the caller that no calendar was made.
    return kal.GetId() > 0 && engine.SaveBenutzer(&kal) == 0 ? kal.GetId() : 0;
}

int32_t AddLogin(OmbraKalender& engine, const char* name, const std::map<int32_t, int32_t>& rights, int admin)
{
    OmbraLogin login(engine.GetFileSet(), engine.GetNextId(1));
    login.SetName(name);
    login.SetPassWort(kUserPassword);
    login.SetAdmin(admin);
    for (const auto& [kal, mask] : rights)
        login.SetKalRecht(kal, mask);
    return login.Save(engine.GetFileSet()) == 0 ? login.GetId() : 0;
}

bool LogInAs(OmbraKalender& engine, const char* name)
{
    return engine.Login(name, kUserPassword) == 1;
}

std::unique_ptr<OmbraTermin> StoreTermin(OmbraKalender& engine, XDatum date, int fromH, int fromM, int toH, int toM,
                                         const std::vector<int32_t>& kals, const char* text)
{
    std::unique_ptr<OmbraTermin> a = engine.CreateTermin();
    a->SetDatum(date);
    a->SetVon(XTime(fromH, fromM));
    a->SetBis(XTime(toH, toM));
    a->SetText(text);
    a->GetIdList().ClearList();
    for (int32_t kal : kals)
        a->GetIdList().AddId(kal);
    EXPECT_EQ(engine.SaveTermin(a.get()), 0);
    return a;
}

int ScriptedQuestions::Next(int fallback)
{
    // The test is marked as failed but goes on with the fallback, so the save under test can still
    // finish.
    if (answers.empty()) {
        ADD_FAILURE() << "a question beyond the script: " << (asked.empty() ? "" : asked.back().text);
        return fallback;
    }
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

int ScriptedQuestions::Ask(const std::string& text, const std::string& caption, int style)
{
    EXPECT_EQ(DataBase::TM->GetSubtransactionDepth(), 0) << "asked inside a sub-transaction: " << text;
    asked.push_back({text, caption, style, 0});
    // Returns before Next, so a report uses up no answer meant for a later question.
    if (style == kStyleReport)
        return kAnswerOk;
    return Next(kAnswerCancel);
}

int ScriptedQuestions::AskNoRights(const std::string& text, int offerMark)
{
    EXPECT_EQ(DataBase::TM->GetSubtransactionDepth(), 0) << "asked inside a sub-transaction: " << text;
    asked.push_back({text, "", 139, offerMark});
    return Next(kNoRightsCancel);
}

}   // namespace dialogtest
