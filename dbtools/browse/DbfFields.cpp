/*
 * Turns dBASE field descriptors into names, types and offsets, and moves text between grid cells
 * and the fixed-width fields of a record buffer.
 */
#include "DbfFields.h"

#include <cstring>

std::vector<DbfField> DbfFieldsFromDescriptors(const std::vector<FileDBASE::Descriptor>& descriptors)
{
    std::vector<DbfField> fields;
    // Byte 0 holds the deletion flag. Lengths 10 and 5 give offsets 1 and 11.
    int offset = 1;
    for (const FileDBASE::Descriptor& d : descriptors) {
        DbfField f;
        f.name = FileDBASE::DescriptorName(d);
        f.type = char(d[11]);
        f.length = d[16];
        f.offset = offset;
        offset += f.length;
        fields.push_back(f);
    }
    return fields;
}

std::string DbfHeaderText(const DbfField& field)
{
    return field.name + " : " + (field.type == 'C' ? "CHAR" : "NUM") + "[" + std::to_string(field.length) + "]";
}

int DbfColumnWidth(const DbfField& field)
{
    // Takes the wider of content and header: "CITY : CHAR[3]" needs 140, its content just 50.
    int width = 10 * (field.length + 2);
    int header = 10 * int(DbfHeaderText(field).size());
    return header > width ? header : width;
}

std::string TrimBlanks(const std::string& text)
{
    size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

std::string DbfCellText(const char* record, const DbfField& field)
{
    return TrimBlanks(std::string(record + field.offset, size_t(field.length)));
}

void PlaceDbfText(char* record, const DbfField& field, const std::string& text)
{
    std::string value = TrimBlanks(text);
    // Cutting first keeps the subtraction below from going under zero.
    if (value.size() > size_t(field.length))
        value.resize(size_t(field.length));
    char* start = record + field.offset;
    std::memset(start, ' ', size_t(field.length));
    // Type N is right-aligned: "42" in a field of 6 starts at position 4.
    size_t at = field.type == 'N' ? size_t(field.length) - value.size() : 0;
    std::memcpy(start + at, value.data(), value.size());
}
