#pragma once
// The table of all calendars (dialog 202) without its window: the columns of a row, the new
// row, the colour maths of its two buttons, the lists in a cell, the cell rules, the checks of
// OK and the store of every row. Portable.
//
// A row is the 21 cell texts of one grid line (column 0 the line-selection column, 20 the
// hidden calendar id, "0" for a line that is not a calendar yet). Check cells hold the byte 1
// and "X" or a blank (GridCellText). The functions take the data lines without the header and
// without the new last line: index 0 is grid row 1.
//
// The lists in a cell: the partner cell (8) splits at ";" into entries, each "address:calendar"
// (the calendar optional; an entry with an empty address is skipped); the IP cell (14) splits
// at ";" and skips empty entries.
//
// OK's checks, row by row from the first, stopping at the first failure:
//   - a row not marked for deletion: its name (blanks cut at both ends) must differ from the
//     name of every later row (778, the cursor on this row's name); then columns 3, 4, 5, 18
//     and 19 must be empty or digits only (779, on that cell); then what the calendar engine
//     would refuse is named on its cell instead of dropped: a name over 69 characters, the
//     reminder address over 199, server and user name and password over 99, the remote
//     calendar name over 69 (kTooLong), a partner or IP entry with a tab or a line break
//     (kLineBreak);
//   - a row marked for deletion with an id above 0: the question 780, once per check; any
//     answer but Yes stops on this row's name.
// The store (after every check passed) is one changing transaction: every row not marked is
// stored (a new id for id 0; colour channels are the low 8 bits of their decimal values; the
// minimums are held within 0 .. 32767), every marked row with an id above 0 deleted. A failure
// stores none of it. A row whose link cell is clear has its link cleared as the Calendars
// dialog clears it (server, remote calendar, user, password and IP list empty, flag 1 clear).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class OmbraBenutzer;
class OmbraKalender;

namespace kaltable {

enum Column : int {
    kSelect = 0,
    kDelete = 1,
    kName = 2,
    kRed = 3,
    kGreen = 4,
    kBlue = 5,
    kColour = 6,
    kAlarmEMail = 7,
    kPartners = 8,
    kLinked = 9,
    kServer = 10,
    kRemoteName = 11,
    kUser = 12,
    kPassword = 13,
    kIps = 14,
    kIpChange = 15,
    kSsl = 16,
    kCheckCertificate = 17,
    kMinEncryption = 18,
    kMinKeyExchange = 19,
    kId = 20,
};
constexpr int kColumns = 21;
constexpr int kShownColumns = 20;

using Row = std::array<std::string, kColumns>;

// The new row's defaults: red 255, green 128, blue 0, strength 128, key exchange 1024, id 0.
Row NewRow();
Row RowOf(const OmbraBenutzer& kal);

struct Partner {
    std::string address, calendar;
    bool operator==(const Partner&) const = default;
};
std::vector<Partner> SplitPartners(const std::string& cell);
std::vector<std::string> SplitIps(const std::string& cell);

bool IsDigitString(const std::string& text);
// The low 8 bits of the decimal value (as atol reads it).
int ChannelValue(const std::string& text);
// Red, green and blue cells joined by "," as they stand.
std::string ColourText(const Row& row);
// The colour cell's value written into the three channel cells (and the cell itself kept).
void TakeColourText(Row& row, const std::string& colour);
void SetColour(Row& row, int red, int green, int blue);

// May the cell be edited? (column 0 never, the new row's "Delete?" never, 10-19 only while
// linked, 17-19 only with SSL as well.)
bool MayEdit(const Row& row, int column, bool newRow);
// Is the cell painted grey (button face) rather than in the window colour?
bool IsGrey(const Row& row, int column);

// "&Arrange colors evenly" over the lines first..last (indexes into rows): false (string 777)
// with fewer than three lines.
bool ArrangeEvenly(std::vector<Row>& rows, int first, int last);
// "&Random Color" over first..last with the generator given (0 .. 255 each, red, green, blue).
void RandomColours(std::vector<Row>& rows, int first, int last, const std::function<int()>& random);

struct CheckResult {
    int text = 0;     // 0 passed; 778, 779, admintext::kTooLong, admintext::kLineBreak; 780 declined
    int row = -1;     // index of the row
    int column = 0;   // the cell for the cursor
    int limit = 0;    // kTooLong: the field's longest text
};
// The checks of OK; askDelete asks question 780 and answers true for Yes.
CheckResult CheckRows(const std::vector<Row>& rows, const std::function<bool()>& askDelete);

// Stores every row (see above): 0, or an error code with nothing stored and the error in the
// slot. New calendars' ids are written back into column 20 only when everything was stored.
int StoreRows(OmbraKalender& engine, std::vector<Row>& rows);

}   // namespace kaltable
