#pragma once
// GridCellText: the decisions about cell texts that need no window. Portable.
//
// - Check cells ("\x01X" ticked, "\x01 " clear) and picture cells ("\x02").
// - How a text is shown: a password column shows one '*' per character; a data cell shows
//   one line (line breaks become blanks); a header cell may hold several lines ("\n").
// - Clipboard tables: lines end in CR LF (a lone LF or CR is accepted when reading), cells are
//   separated by a tab; a text that ends with a line end has no empty last line.
// - Colour texts: "red,green,blue" in decimal.
#include <string>
#include <vector>

namespace gridtext {

enum class CellKind { Text, Check, Picture };

CellKind KindOf(const std::string& text);
bool IsChecked(const std::string& text);             // a check cell with "X"
std::string CheckText(bool checked);                 // "\x01X" or "\x01 "
std::string ToggledCheck(const std::string& text);   // the other state of a check cell

std::string PasswordMask(const std::string& text);
std::string SingleLine(const std::string& text);
std::vector<std::string> HeaderLines(const std::string& text);

std::vector<std::vector<std::string>> ParseClipboardTable(const std::string& text);
std::string BuildClipboardTable(const std::vector<std::vector<std::string>>& rows);

// Colour value 0x00BBGGRR from "r,g,b": up to three decimal numbers separated by commas,
// blanks allowed around them; a missing or unreadable number counts as 0 and each number is
// limited to 0 .. 255.
unsigned long ColorFromString(const std::string& text);
std::string ColorToString(unsigned long color);

// Black or white, whichever reads better on the background colour 0x00BBGGRR.
unsigned long ContrastTextColor(unsigned long background);

// The leading decimal number of a text ("12abc" is 12), -1 when it has none.
long LeadingNumber(const std::string& text);

}   // namespace gridtext
