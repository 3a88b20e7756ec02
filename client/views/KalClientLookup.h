#pragma once
// KalClientLookup: the client master records of the automatic-entry sources, as the quick
// entry looks up a typed text. Portable.
//
// The records are rows of table 20101 (ClientMasterTable) in file set 1 ("Fendral") or 2
// ("Zumo"), kept by the host programs: field 9000 the client number, fields 100 and 101 the two
// parts of the name, 8-bit texts in the DOS code page.
//
// The typed text: one that begins with a digit is a client number (field 9000 equal to its
// decimal value; a number that does not fit in 32 bits finds nothing); any other text is split
// at its first comma into a name and a first name (converted to the DOS code page), and a
// client is found when field 100 begins with the first part and field 101 with the second.
// A missing file set or table finds nothing.
//
// The text an appointment takes from a client: field 100 trimmed, ",", field 101, the whole
// trimmed, then " (", the number, " ", the source name and ")", converted to the Windows code
// page: "Alpha,Beta (4711 Zumo)"; the Fendral source's name begins with a blank, so its texts
// read "Alpha,Beta (4711  Fendral)".
#include <cstdint>
#include <string>
#include <vector>

class FileSet;

constexpr long kClientMasterTable = 20101;
constexpr long kClientNumberField = 9000;
constexpr long kClientNameField = 100;
constexpr long kClientFirstNameField = 101;

struct KalClientQuery {
    bool byNumber = false;
    bool valid = true;   // false: a number that does not fit (finds nothing)
    int32_t number = 0;
    std::string name;        // DOS code page
    std::string firstName;   // DOS code page
};

KalClientQuery KalParseClientText(const std::string& typed);

struct KalClientRow {
    int32_t number = 0;
    std::string name;   // as stored (DOS code page)
    std::string firstName;
};

// The rows that meet the query (at most limit, 0 = all); empty when the file set or the table
// is missing.
std::vector<KalClientRow> KalFindClients(FileSet* fs, const KalClientQuery& query, long limit = 0);

// The appointment's text for a client (Windows code page); sourceName as the string resource
// gives it (" Fendral" or "Zumo").
std::string KalClientText(const KalClientRow& row, const std::string& sourceName);

// The lookup's result from the sheet's result s (0 without a sheet) and the out value v of the
// lookup's own save (0 without one): v when s is 0; s when v is 0 or equal to s; -1 otherwise.
// The quick entry's result for a new appointment combines its first save's out value v with
// the lookup's result r the same way, with the roles as the rule names them:
// v when v is not 0 and r is 0 or v; r when v is 0; -1 otherwise.
int32_t KalLookupResult(int32_t sheetResult, int32_t saveOut);
int32_t KalNewEntryResult(int32_t saveOut, int32_t lookupResult);
