// Fuzz target: the dBASE browse window's data side over a dBASE file from outside. Whatever
// the bytes, the file is refused with an error or shown, edited and appended to without a
// crash or an access outside a record.
//
// Input: the bytes of the file. It is opened, every cell of the first 40 rows is asked for,
// every field of the first record is written with a text longer than any field, and a new
// row with texts in every field is appended.
#include "BrowseGrid.h"
#include "DbfBrowseModel.h"

#include "FileManager.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string Folder()
{
    static std::string folder = [] {
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        auto p = std::filesystem::temp_directory_path() / ("tidora_dbf_fuzz_" + std::to_string(stamp));
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return folder;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FileManager files;
    std::string path = Folder() + "/input.dbf";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    GridModelBrowseGrid grid;
    DbfBrowseModel model(grid);
    std::string error;
    if (model.Open(path, error) == 0) {
        model.Fill();
        int columns = int(model.Fields().size()) + 2;
        int rows = model.NewRow() < 40 ? model.NewRow() : 40;
        for (int row = 0; row <= rows; ++row)
            for (int column = 0; column < columns; ++column)
                model.SupplyText(column, row);
        std::string longText(300, 'w');
        if (model.Count() > 0)
            for (int column = 1; column < columns; ++column)
                model.Commit(column, 1, column == 1 ? "\x01X" : longText);
        for (int column = 2; column < columns; ++column)
            grid.SetText(column, model.NewRow(), " typed text longer than most fields ");
        model.LeaveRow(model.NewRow());
        model.Close();
    }
    FileManager::ClearError();
    std::remove(path.c_str());
    return 0;
}
