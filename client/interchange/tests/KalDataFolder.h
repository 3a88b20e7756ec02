#pragma once
// KalDataFolder: a data folder with a started database and a calendar engine on its file set
// 30, for the import driver, the scenario tests and the import benchmark. One per process at a
// time (the database is the process's).
//
// Open starts the database on the folder (made when missing). A file set without calendar
// data gets it as the import tests know it: CreateDatabase (login "admin", the calendar
// "Office"), then a second calendar "Team", and the installation's unique id set to uniqueId.
// The administrator is logged in, and the current calendar (his default one, "Office") is the
// calendar for the import (ImportKal).
#include <memory>
#include <string>

#include "DataBase.h"
#include "FileManager.h"
#include "MemVerwalt.h"
#include "OmbraKalender.h"

class KalDataFolder {
public:
    KalDataFolder() = default;
    ~KalDataFolder();
    KalDataFolder(const KalDataFolder&) = delete;
    KalDataFolder& operator=(const KalDataFolder&) = delete;

    // The empty text, or what failed.
    std::string Open(const std::string& folder, const char* uniqueId = "A1B2C3D4");
    void Close();

    OmbraKalender& Engine() { return *m_engine; }
    int32_t ImportKal() const { return m_importKal; }
    FileSet* GetFileSet() const { return m_fs; }

    static constexpr const char* AdminName = "admin";
    static constexpr const char* AdminPassword = "Imp0rt-Admin!";

private:
    std::string LogIn();

    std::unique_ptr<FileManager> m_fm;
    std::unique_ptr<MemVerwalt> m_mv;
    std::unique_ptr<DataBase> m_db;
    std::unique_ptr<OmbraKalender> m_engine;
    FileSet* m_fs = nullptr;
    int32_t m_importKal = 0;
};

// The error slot's text, cleared; "" when empty.
std::string TakeKalErrorText();
