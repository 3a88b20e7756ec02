/*
 * Interprets and builds the strings behind grid cells: check and picture marks, display forms,
 * clipboard tables, colours and leading numbers. The functions share no state and don't depend on
 * call order. Check cells are recognised and rebuilt from their first two characters, and the
 * table writer replaces the characters that the table reader treats as separators.
 */
#include "GridCellText.h"

#include "SysGridProtocol.h"

namespace gridtext {

CellKind KindOf(const std::string& text)
{
    if (!text.empty() && text[0] == sysgrid::kCheckMark)
        return CellKind::Check;
    if (!text.empty() && text[0] == sysgrid::kPictureMark)
        return CellKind::Picture;
    return CellKind::Text;
}

bool IsChecked(const std::string& text)
{
    return text.size() >= 2 && text[0] == sysgrid::kCheckMark && text[1] == 'X';
}

std::string CheckText(bool checked)
{
    std::string s(1, sysgrid::kCheckMark);
    s += checked ? 'X' : ' ';
    return s;
}

// Anything that is not ticked counts as clear, so a plain or empty text turns into a ticked cell.
std::string ToggledCheck(const std::string& text)
{
    return CheckText(!IsChecked(text));
}

std::string PasswordMask(const std::string& text)
{
    return std::string(text.size(), '*');
}

// Replaces character by character, so the length stays the same and CR LF becomes two blanks.
std::string SingleLine(const std::string& text)
{
    std::string s = text;
    for (char& c : s)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    return s;
}

std::vector<std::string> HeaderLines(const std::string& text)
{
    // Starts with one line, so an empty text still gives one empty header line.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    return lines;
}

std::vector<std::vector<std::string>> ParseClipboardTable(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row(1);
    // Tells whether the current row has begun. After "a\tb\r\n" it is false and no empty row is
    // added, while "a\t" without a line end still yields a row with two cells.
    bool any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            rows.push_back(std::move(row));
            // The moved-from row has no guaranteed content, so it is reset to a single empty cell.
            row.assign(1, std::string());
            any = false;
        } else if (c == '\t') {
            row.emplace_back();
            any = true;
        } else if (c == '\0') {
            break;
        } else {
            row.back() += c;
            any = true;
        }
    }
    if (any)
        rows.push_back(std::move(row));
    return rows;
}

std::string BuildClipboardTable(const std::vector<std::vector<std::string>>& rows)
{
    std::string out;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                out += '\t';
            for (char c : row[i])
                out += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
        }
        out += "\r\n";
    }
    return out;
}

// For "300, 20" the parts become 255, 20 and 0, which gives 0x0014FF.
unsigned long ColorFromString(const std::string& text)
{
    int parts[3] = {0, 0, 0};
    size_t pos = 0;
    for (int i = 0; i < 3 && pos <= text.size(); ++i) {
        size_t comma = text.find(',', pos);
        std::string piece = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t k = 0;
        while (k < piece.size() && (piece[k] == ' ' || piece[k] == '\t'))
            ++k;
        long v = 0;
        bool digits = false;
        while (k < piece.size() && piece[k] >= '0' && piece[k] <= '9') {
            digits = true;
            // Further digits are consumed but not added once v reaches 1000, so a long number
            // can't overflow and still ends up as 255.
            if (v < 1000)
                v = v * 10 + (piece[k] - '0');
            ++k;
        }
        parts[i] = digits ? int(v > 255 ? 255 : v) : 0;
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return (unsigned long)(parts[0] | (parts[1] << 8) | (parts[2] << 16));
}

std::string ColorToString(unsigned long color)
{
    return std::to_string(color & 0xFF) + "," + std::to_string((color >> 8) & 0xFF) + "," +
           std::to_string((color >> 16) & 0xFF);
}

unsigned long ContrastTextColor(unsigned long background)
{
    unsigned r = background & 0xFF, g = (background >> 8) & 0xFF, b = (background >> 16) & 0xFF;
    // Perceived brightness (ITU-R BT.601 weights), in thousandths.
    unsigned brightness = (299 * r + 587 * g + 114 * b) / 1000;
    // Full green has brightness 149 and gets black text; full blue has only 29 and gets white.
    return brightness < 128 ? 0xFFFFFFul : 0x000000ul;
}

long LeadingNumber(const std::string& text)
{
    size_t k = 0;
    while (k < text.size() && text[k] == ' ')
        ++k;
    if (k >= text.size() || text[k] < '0' || text[k] > '9')
        return -1;
    long v = 0;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
        // Checked before multiplying, so the result stays at or below 1000000009 and fits a 32-bit
        // long. Larger numbers count as having none.
        if (v > 100000000)
            return -1;
        v = v * 10 + (text[k] - '0');
        ++k;
    }
    return v;
}

}   // namespace gridtext
