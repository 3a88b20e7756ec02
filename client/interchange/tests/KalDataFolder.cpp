// KalDataFolder: a started database with calendar data for the import (see the header).
#include "KalDataFolder.h"

#include <filesystem>

#include "KalPassword.h"
#include "OmbraBenutzer.h"

std::string TakeKalErrorText()
{
    // The slot may hold no error object, so a null result becomes the empty text.
    auto e = FileManager::TakeError();
    return e ? e->GetShortText() : "";
}

KalDataFolder::~KalDataFolder()
{
    Close();
}

void KalDataFolder::Close()
{
    // Teardown runs against the order in which Open builds: the engine works on the file set, so
    // it goes before the database. m_fs is not owned here, only cleared. m_importKal keeps its
    // last value.
    m_engine.reset();
    m_fs = nullptr;
    m_db.reset();
    m_mv.reset();
    m_fm.reset();
}

// A failed step returns at once and leaves what was built so far in place; the next Open, Close or
// the destructor releases it.
std::string KalDataFolder::Open(const std::string& folder, const char* uniqueId)
{
    Close();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The error code of create_directories is not looked at; what counts is that the folder exists
    // afterwards.
    if (!std::filesystem::is_directory(folder))
        return "cannot make the data folder " + folder;
    FileManager::ClearError();
    m_fm = std::make_unique<FileManager>();
    for (int kind = 0; kind < 3; ++kind)
        FileManager::enterpfad(kind, folder.c_str());
    m_mv = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
    m_db = std::make_unique<DataBase>();
    DataBase::UseTransManager = 0;
    if (DataBase::InitTM(1, 1) != 0)
        return "the database does not start: " + TakeKalErrorText();
    m_fs = DataBase::GetFileset(30);
    if (!m_fs)
        return "no file set 30: " + TakeKalErrorText();

    m_engine = std::make_unique<OmbraKalender>(m_fs);
    if (!m_engine->IsReady())
        return "the calendar engine does not start: " + TakeKalErrorText();
    // A login that succeeds means the calendar data is already there, so nothing is created and
    // uniqueId is not used.
    if (m_engine->Login(AdminName, AdminPassword))
        return LogIn();

    // A fresh file set: the calendar data the import tests expect.
    FileManager::ClearError();
    if (OmbraKalender::CreateDatabase(m_fs, AdminName, AdminPassword, "Office", nullptr, &m_importKal) != 0)
        return "cannot make the calendar data: " + TakeKalErrorText();
    // The first engine was built before the calendar data existed, so a new one replaces it.
    m_engine = std::make_unique<OmbraKalender>(m_fs);
    if (!m_engine->IsReady())
        return "the calendar engine does not start: " + TakeKalErrorText();
    OmbraBenutzer second;
    second.SetId(m_engine->GetNextId(1));
    second.SetText("Team");
    if (second.GetId() <= 0 || m_engine->SaveBenutzer(&second) != 0)
        return "cannot store a calendar: " + TakeKalErrorText();
    if (uniqueId && m_engine->SetSetting("KalUniqueId", uniqueId) != 0)
        return "cannot set the unique id: " + TakeKalErrorText();
    return LogIn();
}

std::string KalDataFolder::LogIn()
{
    if (!m_engine->Login(AdminName, AdminPassword))
        return "the administrator cannot log in: " + TakeKalErrorText();
    // The administrator's default calendar is the first one made.
    const OmbraBenutzer* current = m_engine->GetAktBenutzer();
    // Replaces the id CreateDatabase gave; without a current calendar it becomes 0, which the next
    // line reports as an error.
    m_importKal = current ? current->GetId() : 0;
    return m_importKal > 0 ? "" : "the data folder has no calendar";
}
