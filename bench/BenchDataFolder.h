#pragma once
// The data folder of a benchmark that works on calendar data: a fresh folder in the temporary
// folder, with the framework's file manager, memory and database on it (a 256 MB cache), all
// gone with the object, the folder last.
#include "DataBase.h"
#include "FileManager.h"
#include "MemVerwalt.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class BenchDataFolder {
public:
    explicit BenchDataFolder(const std::string& tag) : m_folder(tag)
    {
        const std::string data = m_folder.path + "/data";
        FileManager::enterpfad(0, data.c_str());
        FileManager::enterpfad(1, data.c_str());
        DataBase::SetCacheSize(256L << 20);
        if (DataBase::InitTM(1, 1) != 0)
            std::abort();
    }
    // The folder; the calendar data lie in its subfolder "data".
    const std::string& Path() const { return m_folder.path; }

private:
    struct Folder {
        explicit Folder(const std::string& tag)
            : path((std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(getpid()))).string())
        {
            std::filesystem::remove_all(path);
            std::filesystem::create_directories(path + "/data");
        }
        ~Folder() { std::filesystem::remove_all(path); }
        std::string path;
    };
    Folder m_folder;
    FileManager m_files;
    MemVerwalt m_memory{2000000, 4000000, 8000000};
    DataBase m_database;
};
