#pragma once
// TableLayout: a table version's description as the inspection library reads it: the fields
// by position with their names from the file set's field dictionary (table 99999), the record
// length and the keys. The program that loads the library fills it from its database
// (ReadTableLayout, StoreBrowseRecords.h).
#include <cstdint>
#include <string>
#include <vector>

struct LayoutField {
    int16_t id = -1;
    int16_t type = 0;
    int32_t length = 0;
    std::string name;     // from the field dictionary; empty when it has no row
    bool named = false;   // the dictionary has a row for the field
};

struct TableLayout {
    long fileset = 0;
    long table = 0;
    int version = 0;
    long recordLength = 0;
    std::vector<LayoutField> fields;
    std::vector<int16_t> primary;                  // field ids in key order
    std::vector<std::vector<int16_t>> secondary;   // each index's field ids

    // The position of the field with that id, or -1.
    int FindField(int16_t id) const
    {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].id == id)
                return int(i);
        return -1;
    }
};
