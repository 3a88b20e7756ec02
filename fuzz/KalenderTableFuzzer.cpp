// Fuzz target for the table of all calendars: lines pasted into the table come from the
// clipboard, so every cell is outside input. The lines become rows; the cell lists are split,
// the rows checked, the colours arranged and taken from the colour cell, the cell rules asked.
// Whatever the text, nothing reads outside the rows and every split entry is a piece of its cell.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "GridCellText.h"
#include "KalenderTableRows.h"

using namespace kaltable;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Row> rows;
    for (const std::vector<std::string>& line : gridtext::ParseClipboardTable(text)) {
        Row row = NewRow();
        for (size_t c = 0; c < line.size() && c + 1 < size_t(kId); ++c)
            row[c + 1] = line[c];
        rows.push_back(row);
    }
    for (Row& row : rows) {
        for (const Partner& p : SplitPartners(row[kPartners]))
            if (p.address.empty() || row[kPartners].find(p.address) == std::string::npos)
                std::abort();
        for (const std::string& ip : SplitIps(row[kIps]))
            if (ip.empty() || ip.find(';') != std::string::npos)
                std::abort();
        for (int c = 0; c < kColumns; ++c)
            (void)MayEdit(row, c, false), (void)IsGrey(row, c);
        const int channel = ChannelValue(row[kRed]);
        if (channel < 0 || channel > 255)
            std::abort();
        TakeColourText(row, row[kColour]);
    }
    bool answer = size % 2 == 0;
    const CheckResult check = CheckRows(rows, [&] { return answer = !answer; });
    if (check.text && (check.row < 0 || check.row >= int(rows.size()) || check.column < 0 || check.column >= kColumns))
        std::abort();
    if (rows.size() >= 3)
        ArrangeEvenly(rows, 0, int(rows.size()) - 1);
    return 0;
}
