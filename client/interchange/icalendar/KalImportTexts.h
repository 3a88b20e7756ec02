#pragma once
// The texts of the iCalendar and vCalendar import, by the id under which the program's string
// table holds them, and the texts of the reader's own limits.
//
// The texts are the program's own and are used byte for byte as they stand here (spelling
// included). KalImportText answers "" for an id it does not hold.

const char* KalImportText(int id);

// The id of the error of a file that cannot be opened.
constexpr int KalTextIdFileNotOpened = 358;

// Errors of the reader's limits (KalImportLimits). Each is a printf format with one unsigned
// number, the limit that was exceeded; KalImportLimitText formats it.
extern const char* const KalTextFileTooLarge;
extern const char* const KalTextLineTooLong;
extern const char* const KalTextNameTooLong;
extern const char* const KalTextParameterTooLong;
extern const char* const KalTextTooManyParameters;
extern const char* const KalTextNestedTooDeeply;
extern const char* const KalTextTooManyComponents;
// Plain texts.
extern const char* const KalTextReadError;
extern const char* const KalTextOutOfMemory;
extern const char* const KalTextWarningsCut;
// The calendar engine could not make a new object (ends the file import).
extern const char* const KalTextObjectNotMade;
// Warnings: the engine refused to store or to delete an object that the import accepted.
extern const char* const KalTextObjectNotSaved;
extern const char* const KalTextObjectNotDeleted;

class String;
String KalImportLimitText(const char* format, unsigned long long limit);
