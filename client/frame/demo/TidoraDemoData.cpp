// TidoraDemoData: makes the calendar data of a demo data folder for the client.
//   TidoraDemoData <qu.ini>
// The data folder is the one that "qu.ini" names ([Pfade] Daten). When it holds no calendar
// data yet, it gets one calendar ("Demo") and the administrator "admin" whose password is the
// environment variable TIDORA_DEMO_PASSWORD, or, without it, a random one printed once here.
// A data folder that has its logins already is left as it is. Exit code 0 on success, 1 when
// the "qu.ini" named is not there or the data cannot be made, 2 for a wrong command line.
#include "ClientStartup.h"
#include "DataBase.h"
#include "FileManager.h"
#include "KalAMInst.h"
#include "MemVerwalt.h"
#include "OmbraKalender.h"
#include "ToolOptions.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {
std::string RandomPassword()
{
    const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device device;
    std::string password;
    for (int i = 0; i < 16; ++i)
        password += alphabet[device() % (sizeof alphabet - 1)];
    return password;
}
}   // namespace

int main(int argc, char** argv)
{
    ToolOptions args(argc, argv, {});
    if (!args.Ok() || args.Operands().size() != 1)
        return args.UsageExit("usage: TidoraDemoData <qu.ini>\n");
    const char* ini = args.Operands()[0];
    std::error_code error;
    if (!std::filesystem::is_regular_file(ini, error)) {
        // Without it the settings' defaults would put the data into the current folder.
        std::fprintf(stderr, "TidoraDemoData: the settings file %s does not exist\n", ini);
        return 1;
    }
    auto files = std::make_unique<FileManager>();
    auto memory = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
    auto database = std::make_unique<DataBase>();
    KalAMInst instance(ini);
    instance.ReadAllgemein();
    if (OpenClientDatabase(instance) != 0) {
        std::fprintf(stderr, "TidoraDemoData: the data folder could not be opened\n");
        return 1;
    }
    FileSet* fs = DataBase::GetFileset(30);
    const char* given = std::getenv("TIDORA_DEMO_PASSWORD");
    std::string password = given && *given ? given : RandomPassword();
    int rc = OmbraKalender::CreateDatabase(fs, "admin", password.c_str(), "Demo");
    if (rc != 0) {
        FileManager::ClearError();
        std::printf("TidoraDemoData: the demo data folder has its logins already; nothing changed.\n");
        return 0;
    }
    if (given && *given)
        std::printf("TidoraDemoData: demo data made; log in as admin with TIDORA_DEMO_PASSWORD.\n");
    else
        std::printf("TidoraDemoData: demo data made; log in as admin with the password %s (shown only now).\n",
                    password.c_str());
    return 0;
}
