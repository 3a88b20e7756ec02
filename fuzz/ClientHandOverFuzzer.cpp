// What reaches the client from outside at start and from other clients: the data of a file
// hand-over (WM_COPYDATA 666) and the command line with its program path.
#include "ClientCommandLine.h"
#include "FileHandOverData.h"
#include "ProgramFolder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {
class Actions : public ClientCommandActions {
public:
    int handed = 0;
    bool built = false;
    void RunScriptFile(const std::string&) override {}
    void RunScriptConsole() override {}
    int HandFileToRunningClients(const std::string& name) override
    {
        ++handed;
        return built ? 1 : int(name.size() % 2);
    }
    void BuildUserInterface() override { built = true; }
    void ReportFileNotImported(const std::string&) override {}
};
}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact copy, so that a read beyond the given length is caught.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    for (size_t i = 0; i < size; ++i)
        copy[i] = data[i];
    std::string name;
    if (CheckHandOverData(IMPORT_FILE_COPYDATA, copy.get(), size, name) == HandOverCheck::Accepted) {
        if (name.empty() || name.size() + 1 != size)
            __builtin_trap();
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    Actions actions;
    ClientRunFlags flags;
    RunClientCommandLine(text.c_str(), actions, flags);
    std::string folder;
    ProgramFolderFromCommandLine(text.c_str(), folder);
    return 0;
}
