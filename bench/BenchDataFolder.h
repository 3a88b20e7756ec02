#pragma once
// The data folder of a benchmark: a fresh folder (in the temporary folder, or in the folder an
// environment variable names), with the framework's file manager, memory and database on it,
// all gone with the object, the folder last.
#include "DataBase.h"
#include "FileManager.h"
#include "MemVerwalt.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

struct BenchDataOptions {
    long cacheBytes = 256L << 20;           // 0: the store's own default
    int transactionMode = -1;               // DataBase::UseTransManager; -1: the store's default
    const char* parentVariable = nullptr;   // names the parent folder when set and not empty
};

class BenchDataFolder {
public:
    explicit BenchDataFolder(const std::string& tag, const BenchDataOptions& options = BenchDataOptions())
        : m_folder(tag, options.parentVariable)
    {
        const std::string data = DataPath();
        for (int kind = 0; kind < 3; ++kind)
            FileManager::enterpfad(kind, data.c_str());
        if (options.cacheBytes > 0)
            DataBase::SetCacheSize(options.cacheBytes);
        if (options.transactionMode >= 0)
            DataBase::UseTransManager = options.transactionMode;
        if (DataBase::InitTM(1, 1) != 0)
            std::abort();
    }
    // The folder; the data lie in its subfolder "data".
    const std::string& Path() const { return m_folder.path; }
    std::string DataPath() const { return m_folder.path + "/data"; }

private:
    struct Folder {
        Folder(const std::string& tag, const char* parentVariable)
        {
            const char* parent = parentVariable ? std::getenv(parentVariable) : nullptr;
            std::filesystem::path base =
                parent && *parent ? std::filesystem::path(parent) : std::filesystem::temp_directory_path();
            path = (base / (tag + "_" + std::to_string(getpid()))).string();
            std::filesystem::remove_all(path);
            std::filesystem::create_directories(path + "/data");
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::string path;
    };
    Folder m_folder;
    FileManager m_files;
    MemVerwalt m_memory{2000000, 4000000, 8000000};
    DataBase m_database;
};
