#pragma once
// A whole table to a dBASE III file (todbase) and back (fromdbase). The file's header and
// framing are the framework's FileDBASE; here are the columns and the conversions.
//
// Columns of todbase (field type -> dBASE type, length, decimals): 90 string C (its length),
// 91 char N 3, 92 int N 6, 93 float N 15.2, 94 date C 11, 95 date C 19, 96 time C 5, 97 long
// N 15, 98 double N 15.2. A column is named after the field in the field dictionary (table
// 99999), blank-padded to 10 characters and cut there. Fields of types 99 to 101 (values of any
// length) and the store's own MemoMark field get no column: a dBASE III text column holds at
// most 254 characters, and a cut value imported back would replace the whole one. A record is
// a blank flag byte and the columns' texts, each filled with blanks after its end.
//
// fromdbase maps each column to the field of the same name (trailing blanks trimmed, letter
// case ignored); a column without a field is ignored, a field without a column keeps what the
// row holds (a new row: its fresh value). Each record is stored under its primary key (an
// existing row is updated). The whole import is one transaction: a file that cannot be read to
// its end, or a row that cannot be stored, leaves the table as it was.
#include "FileDBASE.h"

#include <string>

namespace DbaseTransfer {
struct Column {
    char type = 0;
    int length = 0;
    int decimals = 0;
};
// The column of a field type, false when the type gets none.
bool ColumnOf(short fieldType, short fieldLength, Column& column);
// The column name for a field name: blank-padded to 10 characters, cut at 10.
std::string ColumnName(const std::string& fieldName);
// A field value as the column's text (exactly the column's length, blank-filled).
std::string ColumnText(short fieldType, const char* field, short fieldLength, const Column& column);

void ToDbase(long fileset, long table, const char* path);
// 0 imported, else an error code (the error in the slot; nothing of the file was stored).
int FromDbase(long fileset, long table, const char* path);
}   // namespace DbaseTransfer
