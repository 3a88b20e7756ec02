// Fuzz target for the user table's checks of pasted lines (text from the clipboard): lines of
// tab-separated cells become rows; the list cells are checked against lists of a few entries
// and the rows against the OK rules. A row set that passes must keep every rule; a refusal
// must point at a row and column that exist.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "UserDialogTexts.h"
#include "UserTableRows.h"

namespace {

std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, separator))
        cells.push_back(cell);
    return cells;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    // Clipboard text ends at its first zero byte, as the grid reads it.
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string text(bytes, size ? strnlen(bytes, size) : 0);
    std::vector<UserTableRow> rows;
    for (const std::string& line : Split(text, '\n')) {
        std::vector<std::string> cells = Split(line, '\t');
        cells.resize(9);
        UserTableRow row;
        row.remove = cells[0] == "\x01X";
        row.name = cells[1];
        row.password = cells[2];
        row.confirm = cells[3];
        for (int entries : {1, 3}) {
            for (const std::string* cell : {&cells[4], &cells[7]}) {
                const int index = ListCellIndex(*cell, entries);
                if (index >= entries || index < -1)
                    std::abort();
                if (ListCellAccepts(cell->c_str(), entries) != (index >= 0))
                    std::abort();
                if (index >= 0 && cell->find_first_not_of("0123456789") != std::string::npos)
                    std::abort();
            }
        }
        row.kalCell = cells[4];
        row.admin = cells[5] == "\x01X";
        row.web = cells[6] == "\x01X";
        row.schemaCell = cells[7];
        row.id = int32_t(std::atol(cells[8].c_str()));
        rows.push_back(row);
    }
    const UserTableProblem problem = CheckUserTableRows(rows);
    if (problem.text) {
        // An empty table has no administrator; its refusal points at the grid's first line.
        if (rows.empty() ? problem.text != UserText::NoAdministrator || problem.row != 0 : problem.row >= rows.size())
            std::abort();
        if (problem.column < 1 || problem.column > 9)
            std::abort();
        return 0;
    }
    bool admin = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].remove)
            continue;
        admin = admin || rows[i].admin;
        if (Trimmed(rows[i].name).empty() || rows[i].password != rows[i].confirm)
            std::abort();
        if (rows[i].id == 0 && rows[i].password.empty())
            std::abort();
        for (size_t j = i + 1; j < rows.size(); ++j)
            if (!rows[j].remove && Trimmed(rows[j].name) == Trimmed(rows[i].name))
                std::abort();
    }
    if (!admin)
        std::abort();
    return 0;
}
