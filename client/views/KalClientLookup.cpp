/*
 * Turns a typed text into a query, runs it against the client master table of a file set, and
 * formats a hit as the text of an appointment. Names stay in the DOS code page from the query
 * through the rows found, and only the finished text is converted to Windows. The two result
 * functions at the end merge the outcomes of separate saves into one value and touch no data.
 */
#include "KalClientLookup.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>

#include "DataBase.h"
#include "FileSet.h"
#include "Select.h"
#include "String.h"
#include "TBed.h"
#include "Table.h"
#include "TableZugriff.h"

namespace {

std::string Dos(const std::string& text)
{
    String s(text.c_str());
    s.FromWindows();
    return s.GetS();
}

std::string Trimmed(const std::string& text)
{
    String s(text.c_str());
    s.Blanks();
    return s.GetS();
}

}   // namespace

KalClientQuery KalParseClientText(const std::string& typed)
{
    KalClientQuery query;
    if (!typed.empty() && typed[0] >= '0' && typed[0] <= '9') {
        query.byNumber = true;
        errno = 0;
        char* end = nullptr;
        // The first character is a digit, so the value cannot be negative and only the upper bound
        // needs a check. Reading stops at the first other character: "4711 x" gives 4711. errno is
        // cleared before because strtoll sets it only on overflow.
        long long value = strtoll(typed.c_str(), &end, 10);
        if (errno == ERANGE || value > std::numeric_limits<int32_t>::max())
            query.valid = false;
        else
            query.number = int32_t(value);
        return query;
    }
    size_t comma = typed.find(',');
    // Without a comma the position is npos, and substr then takes the whole text as the name.
    query.name = Dos(typed.substr(0, comma));
    query.firstName = comma == std::string::npos ? std::string() : Dos(typed.substr(comma + 1));
    return query;
}

std::vector<KalClientRow> KalFindClients(FileSet* fs, const KalClientQuery& query, long limit)
{
    std::vector<KalClientRow> rows;
    if (!fs || !query.valid || !fs->GetTableInfo(kClientMasterTable))
        return rows;
    std::unique_ptr<TBed> condition;
    if (query.byNumber)
        condition = std::make_unique<TBed>(kClientNumberField, TBed::Equal, long(query.number));
    else
        condition = std::make_unique<TBed>(new TBed(kClientNameField, TBed::BeginsWith, query.name.c_str()), TBed::And,
                                           new TBed(kClientFirstNameField, TBed::BeginsWith, query.firstName.c_str()));
    // The limit is passed on as a short, so it must fit in one.
    std::unique_ptr<Select> found(fs->SelectTables(kClientMasterTable, condition.get(), short(limit)));
    if (!found)
        return rows;
    for (long i = 0; i < found->GetCount(); ++i) {
        Table* row = found->GetTable(i);
        if (!row)
            continue;
        KalClientRow client;
        long number = 0;
        (*row)(kClientNumberField) >> number;
        (*row)(kClientNameField) >> client.name;
        (*row)(kClientFirstNameField) >> client.firstName;
        client.number = int32_t(number);
        // The row is given back only after its fields have been copied into client.
        fs->FreeTable(row);
        rows.push_back(client);
    }
    return rows;
}

std::string KalClientText(const KalClientRow& row, const std::string& sourceName)
{
    // The inner trim removes padding before the comma, the outer one after the first name.
    std::string text = Trimmed(Trimmed(row.name) + "," + row.firstName);
    text += " (" + std::to_string(row.number) + " " + sourceName + ")";
    String s(text.c_str());
    s.ToWindows();
    return s.GetS();
}

int32_t KalLookupResult(int32_t sheetResult, int32_t saveOut)
{
    if (sheetResult == 0)
        return saveOut;
    if (saveOut == 0 || saveOut == sheetResult)
        return sheetResult;
    // Two different nonzero results cannot be merged: 3 and 5 give -1.
    return -1;
}

int32_t KalNewEntryResult(int32_t saveOut, int32_t lookupResult)
{
    if (saveOut != 0 && (lookupResult == 0 || lookupResult == saveOut))
        return saveOut;
    // With no first save the lookup alone decides, and two zeros give 0.
    if (saveOut == 0)
        return lookupResult;
    return -1;
}
