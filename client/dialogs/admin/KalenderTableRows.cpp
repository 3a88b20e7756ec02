/*
 * Converts calendars to rows of cell texts and back, and holds the rules for editing, colouring,
 * checking and storing those rows. RowOf and StoreRow are counterparts: what one joins into a
 * cell, the other splits again with SplitPartners and SplitIps. The red, green and blue cells are
 * what gets stored, while the colour cell is a joined copy that SetColour and TakeColourText keep
 * in step. StoreRows relies on CheckRows having passed for the same rows, because it converts
 * numbers without reporting bad text.
 */
#include "KalenderTableRows.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "CalendarAdminTexts.h"
#include "GridCellText.h"
#include "KalRows.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"

namespace kaltable {

namespace {

// Bits of the calendar's flags that have a check cell in the table; StoreRow leaves the other bits
// as loaded.
constexpr int32_t kFlagIpChange = 1, kFlagSsl = 2, kFlagCheckCertificate = 4;
constexpr int kNameLimit = 69, kAlarmLimit = 199, kServerLimit = 99, kRemoteNameLimit = 69, kUserLimit = 99,
              kPasswordLimit = 99;

bool Ticked(const Row& row, int column)
{
    return gridtext::IsChecked(row[size_t(column)]);
}

// Cuts blanks only, not tabs, and keeps inner ones: "  a b " gives "a b". Text of nothing but
// blanks becomes empty.
std::string Trimmed(const std::string& text)
{
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

// Returns at least one part, and empty parts are kept: "a;;b" gives "a", "" and "b", and an empty
// text gives one empty part. Leaving those out is up to the callers.
std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Tabs count as well as line breaks.
bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\t\r\n") != std::string::npos;
}

// Clamps before narrowing, since 40000 would otherwise turn negative in 16 bits; it becomes 32767.
// An empty cell gives 0.
int16_t Minimum(const std::string& text)
{
    const long value = std::atol(text.c_str());
    return int16_t(std::clamp(value, 0L, 32767L));
}

std::string Joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? ";" : "") + parts[i];
    return out;
}

}   // namespace

// Used for the last grid line and as the starting content of pasted lines. Cells not set here,
// such as the name, stay empty.
Row NewRow()
{
    Row row;
    row[kDelete] = gridtext::CheckText(false);
    SetColour(row, 255, 128, 0);
    row[kLinked] = gridtext::CheckText(false);
    row[kIpChange] = gridtext::CheckText(false);
    row[kSsl] = gridtext::CheckText(false);
    row[kCheckCertificate] = gridtext::CheckText(true);
    row[kMinEncryption] = "128";
    row[kMinKeyExchange] = "1024";
    row[kId] = "0";
    return row;
}

Row RowOf(const OmbraBenutzer& kal)
{
    Row row;
    row[kDelete] = gridtext::CheckText(false);
    row[kName] = kal.GetText().GetS();
    const int32_t colour = kal.GetFarbe();
    // Red is the lowest byte and blue the third: 33023 is 255 + 128 * 256 and gives 255, 128, 0.
    // StoreRow puts the number together in the same order.
    SetColour(row, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    row[kAlarmEMail] = kal.GetAlarmEMail().GetS();
    std::vector<std::string> partners;
    String address;
    // The colon is written even when the partner has no calendar; SplitPartners reads "x:" back as
    // address "x" with an empty calendar.
    for (int i = 0; kal.GetEMail(i, address); ++i)
        partners.push_back(std::string(address.GetS()) + ":" + kal.GetEMailKal(i).GetS());
    row[kPartners] = Joined(partners);
    row[kLinked] = gridtext::CheckText(kal.IsLinked());
    row[kServer] = kal.GetServerName().GetS();
    row[kRemoteName] = kal.GetKalenderName().GetS();
    row[kUser] = kal.GetUserName().GetS();
    row[kPassword] = kal.GetPassword().GetS();
    std::vector<std::string> ips;
    for (int i = 0; kal.GetIp(i, address); ++i)
        ips.push_back(address.GetS());
    row[kIps] = Joined(ips);
    row[kIpChange] = gridtext::CheckText(kal.GetFlags() & kFlagIpChange);
    row[kSsl] = gridtext::CheckText(kal.GetFlags() & kFlagSsl);
    row[kCheckCertificate] = gridtext::CheckText(kal.GetFlags() & kFlagCheckCertificate);
    row[kMinEncryption] = std::to_string(kal.GetMinEncryptionStrength());
    row[kMinKeyExchange] = std::to_string(kal.GetMinKeyExchange());
    row[kId] = std::to_string(kal.GetId());
    return row;
}

// Only the first colon separates, so "a:b:c" gives address "a" and calendar "b:c". Blanks around
// an entry are not removed.
std::vector<Partner> SplitPartners(const std::string& cell)
{
    std::vector<Partner> partners;
    for (const std::string& entry : SplitAt(cell, ';')) {
        const size_t colon = entry.find(':');
        Partner p{entry.substr(0, colon), colon == std::string::npos ? std::string() : entry.substr(colon + 1)};
        if (!p.address.empty())
            partners.push_back(std::move(p));
    }
    return partners;
}

std::vector<std::string> SplitIps(const std::string& cell)
{
    std::vector<std::string> ips;
    for (std::string& entry : SplitAt(cell, ';'))
        if (!entry.empty())
            ips.push_back(std::move(entry));
    return ips;
}

// True for an empty text, so a blank number cell passes the check and is stored as 0. A minus sign
// or a blank makes it false.
bool IsDigitString(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Keeps the low byte instead of clamping: "300" gives 300 - 256 = 44, and an empty text gives 0.
int ChannelValue(const std::string& text)
{
    return int(std::atol(text.c_str()) & 0xFF);
}

std::string ColourText(const Row& row)
{
    return row[kRed] + "," + row[kGreen] + "," + row[kBlue];
}

void SetColour(Row& row, int red, int green, int blue)
{
    row[kRed] = std::to_string(red);
    row[kGreen] = std::to_string(green);
    row[kBlue] = std::to_string(blue);
    row[kColour] = ColourText(row);
}

// The value is worked out before the row is changed, so colour may refer to the row's own colour
// cell, as it does when the dialog commits that cell.
void TakeColourText(Row& row, const std::string& colour)
{
    const unsigned long value = gridtext::ColorFromString(colour);
    row[kColour] = colour;
    row[kRed] = std::to_string(value & 0xFF);
    row[kGreen] = std::to_string((value >> 8) & 0xFF);
    row[kBlue] = std::to_string((value >> 16) & 0xFF);
}

// The delete tick is refused on the new line because there is no calendar behind it. The server
// columns need the link tick, and the certificate and minimum columns need the SSL tick too.
bool MayEdit(const Row& row, int column, bool newRow)
{
    if (column == kSelect || column >= kId)
        return false;
    if (column == kDelete && newRow)
        return false;
    if (column >= kServer && column <= kMinKeyExchange && !Ticked(row, kLinked))
        return false;
    if (column >= kCheckCertificate && column <= kMinKeyExchange && !Ticked(row, kSsl))
        return false;
    return true;
}

// Must use the same link and SSL conditions as MayEdit, or a cell would look editable and refuse
// input, or the reverse.
bool IsGrey(const Row& row, int column)
{
    if (column >= kServer && column <= kMinKeyExchange && !Ticked(row, kLinked))
        return true;
    return column >= kCheckCertificate && column <= kMinKeyExchange && !Ticked(row, kSsl);
}

// The first and last lines keep their colours and the ones between are filled in. Red 0 and 100
// over four lines gives a step of 100 / 3 = 33 and middle values of 33 and 66.
bool ArrangeEvenly(std::vector<Row>& rows, int first, int last)
{
    // Three lines is the least that leaves one in the middle; the test also keeps last - first
    // from being 0 in the division below.
    if (first < 0 || last >= int(rows.size()) || last - first + 1 < 3)
        return false;
    const int channels[3] = {kRed, kGreen, kBlue};
    int value[3], step[3];
    for (int c = 0; c < 3; ++c) {
        value[c] = int(std::atol(rows[size_t(first)][size_t(channels[c])].c_str()));
        const int end = int(std::atol(rows[size_t(last)][size_t(channels[c])].c_str()));
        // Integer division drops the remainder, so the last step up to the end colour can be a
        // little larger than the others.
        step[c] = (end - value[c]) / (last - first);
    }
    for (int line = first + 1; line < last; ++line) {
        // The clamp matters when an end cell holds more than 255: from 600 to 0 over four lines,
        // the first middle value would be 400 and becomes 255.
        for (int c = 0; c < 3; ++c)
            value[c] = std::clamp(value[c] + step[c], 0, 255);
        SetColour(rows[size_t(line)], value[0], value[1], value[2]);
    }
    return true;
}

// random must not return negative numbers, because % would then give a negative channel. Lines
// outside the rows are skipped.
void RandomColours(std::vector<Row>& rows, int first, int last, const std::function<int()>& random)
{
    for (int line = std::max(first, 0); line <= last && line < int(rows.size()); ++line) {
        // Separate statements fix the order red, green, blue; as arguments of one call the three
        // draws could happen in any order.
        const int red = random() % 256;
        const int green = random() % 256;
        const int blue = random() % 256;
        SetColour(rows[size_t(line)], red, green, blue);
    }
}

namespace {

// What the engine would refuse in a row, named on its cell; text 0 when nothing.
CheckResult RefusedValue(const Row& row, int index)
{
    const struct {
        int column, limit;
    } limits[] = {{kName, kNameLimit},     {kAlarmEMail, kAlarmLimit},
                  {kServer, kServerLimit}, {kRemoteName, kRemoteNameLimit},
                  {kUser, kUserLimit},     {kPassword, kPasswordLimit}};
    // The lengths are those of the untrimmed texts, which is also how StoreRow passes them on.
    for (const auto& l : limits)
        if (int(row[size_t(l.column)].size()) > l.limit)
            return {admintext::kTooLong, index, l.column, l.limit};
    for (const Partner& p : SplitPartners(row[kPartners]))
        if (HasLineBreak(p.address) || HasLineBreak(p.calendar))
            return {admintext::kLineBreak, index, kPartners};
    for (const std::string& ip : SplitIps(row[kIps]))
        if (HasLineBreak(ip))
            return {admintext::kLineBreak, index, kIps};
    return {};
}

int32_t IdOf(const Row& row)
{
    return int32_t(std::atol(row[kId].c_str()));
}

}   // namespace

// Stops at the first problem, so the caller can place the cursor on one cell. Rows marked for
// deletion skip the value checks, as their contents are not stored.
CheckResult CheckRows(const std::vector<Row>& rows, const std::function<bool()>& askDelete)
{
    bool deletionConfirmed = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (!Ticked(row, kDelete)) {
            const std::string name = Trimmed(row[kName]);
            // Comparing with later rows is enough, since earlier unmarked rows have already been
            // compared with this one. A later row counts even if it is marked for deletion, and
            // two unnamed rows clash as well.
            for (size_t later = i + 1; later < rows.size(); ++later)
                if (Trimmed(rows[later][kName]) == name)
                    return {778, int(i), kName};
            for (int column : {kRed, kGreen, kBlue, kMinEncryption, kMinKeyExchange})
                if (!IsDigitString(row[size_t(column)]))
                    return {779, int(i), column};
            CheckResult refused = RefusedValue(row, int(i));
            if (refused.text)
                return refused;
        } else if (IdOf(row) > 0 && !deletionConfirmed) {
            if (!askDelete || !askDelete())
                return {780, int(i), kName};
            deletionConfirmed = true;
        }
    }
    return {};
}

namespace {

// Returns 0 or the first error code. It opens no transaction of its own and depends on the one in
// StoreRows to undo calendars already saved.
int StoreRow(OmbraKalender& engine, const Row& row, int32_t id)
{
    OmbraBenutzer kal;
    // Loading first preserves what the table has no column for, such as the other flag bits. Both
    // 0 and -1 go on to be filled from the row; another code ends the store.
    const int loaded = kal.Load(engine.GetFileSet(), id);
    if (loaded != 0 && loaded != -1)
        return loaded;
    kal.SetId(id);
    kal.SetText(row[kName].c_str());
    kal.SetFarbe(ChannelValue(row[kRed]) + ChannelValue(row[kGreen]) * 256 + ChannelValue(row[kBlue]) * 65536);
    kal.SetAlarmEmail(row[kAlarmEMail].c_str());
    int32_t flags = kal.GetFlags() & ~(kFlagIpChange | kFlagSsl | kFlagCheckCertificate);
    if (Ticked(row, kIpChange))
        flags |= kFlagIpChange;
    if (Ticked(row, kSsl))
        flags |= kFlagSsl;
    if (Ticked(row, kCheckCertificate))
        flags |= kFlagCheckCertificate;
    kal.SetMinEncryptionStrength(Minimum(row[kMinEncryption]));
    kal.SetMinKeyExchange(Minimum(row[kMinKeyExchange]));
    // The lists are rebuilt from the cell, so the old entries have to go first or each store would
    // add them again.
    kal.DeleteAllEMails();
    for (const Partner& p : SplitPartners(row[kPartners]))
        if (kal.AddEMail(p.address.c_str(), p.calendar.c_str()) != 0)
            return -1;
    kal.DeleteAllIps();
    if (Ticked(row, kLinked)) {
        kal.SetServerName(row[kServer].c_str());
        kal.SetKalenderName(row[kRemoteName].c_str());
        kal.SetUserName(row[kUser].c_str());
        kal.SetPassword(row[kPassword].c_str());
        for (const std::string& ip : SplitIps(row[kIps]))
            if (kal.AddIp(ip.c_str()) != 0)
                return -1;
    } else {
        // The IP list is already empty here. The SSL and certificate flags and the two minimums
        // are stored as the row has them, even without a link.
        kal.SetServerName("");
        kal.SetKalenderName("");
        kal.SetUserName("");
        kal.SetPassword("");
        flags &= ~kFlagIpChange;
    }
    kal.SetFlags(flags);
    return kal.Save(engine.GetFileSet());
}

}   // namespace

// Rows are handled in grid order, and each return before Commit gives up the whole transaction.
int StoreRows(OmbraKalender& engine, std::vector<Row>& rows)
{
    // New ids are collected here and not put into rows at once: after a failure the rows must
    // still say "0", or a second try would treat them as stored calendars. Deleted rows keep 0 and
    // are passed over at the end.
    std::vector<int32_t> ids(rows.size(), 0);
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        int32_t id = IdOf(row);
        if (Ticked(row, kDelete)) {
            if (id > 0)
                if (int rc = engine.DeleteBenutzer(id))
                    return KalErrorCode(rc);
            continue;
        }
        if (id <= 0)
            id = engine.GetNextId(1);
        if (id <= 0)
            return KalErrorCode(-1);
        if (int rc = StoreRow(engine, row, id))
            return KalFail(rc, "The calendar \"" + row[kName] + "\" was refused");
        ids[i] = id;
    }
    if (int rc = tx.Commit())
        return rc;
    for (size_t i = 0; i < rows.size(); ++i)
        if (ids[i] > 0)
            rows[i][kId] = std::to_string(ids[i]);
    return 0;
}

}   // namespace kaltable
