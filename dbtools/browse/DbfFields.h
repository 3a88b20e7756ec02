#pragma once
// DbfFields: where the dBASE browse window finds and puts a field's text in a dBASE III
// record. A record is the deletion flag ("*" deleted, a blank present) followed by the fields
// in descriptor order, each exactly its length wide and padded with blanks; fields of type "N"
// are right-aligned, all others left-aligned.
#include "FileDBASE.h"

#include <string>
#include <vector>

struct DbfField {
    std::string name;
    char type = 'C';
    int length = 0;
    int offset = 0;   // in the record; the first field starts at 1
};

std::vector<DbfField> DbfFieldsFromDescriptors(const std::vector<FileDBASE::Descriptor>& descriptors);

// "%s : %s[%d]": the name, "CHAR" for type "C" and "NUM" for every other type, the length.
std::string DbfHeaderText(const DbfField& field);
// 10 times (length + 2), or 10 times the header's length when that is more.
int DbfColumnWidth(const DbfField& field);

// The field's text without blanks at its start and end.
std::string DbfCellText(const char* record, const DbfField& field);
// Writes text (without blanks at its start and end) into the field: blanks first, then the
// text at the field's end for type "N", at its start otherwise. A text longer than the field
// keeps its first length characters; nothing is written outside the field.
void PlaceDbfText(char* record, const DbfField& field, const std::string& text);

std::string TrimBlanks(const std::string& text);
