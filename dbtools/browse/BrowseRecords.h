#pragma once
// BrowseRecords: the records a table browse window shows — every record of one table of a
// file set, by record number, or the rows of a selection — and the changes it makes to them.
// Rows are counted from 0. The program that loads the library implements it over its
// database (StoreBrowseRecords); the window only calls through this interface, so the
// database's work runs in the program's own code.
//
// Changes find their record by its primary key, given as the texts of the key fields in the
// key's order (as the window's cells show them); each is one transaction.
#include "TableLayout.h"

#include <string>
#include <vector>

class BrowseRecords {
public:
    enum Result {
        Done = 0,
        NotFound = 1,   // no record has that key
        Exists = 2,     // a record with that key exists already
        Failed = -1     // the database refused; LastError tells why
    };
    static constexpr size_t CellRoom = 43;   // characters of a field's text shown in a cell

    virtual ~BrowseRecords() = default;
    virtual const TableLayout& Layout() const = 0;
    virtual long Count() = 0;
    // Whether row holds no record (a deleted record, a selected row deleted since), and when
    // position >= 0 and it does, the field's text cut to CellRoom characters. false when
    // the row cannot be read.
    virtual bool Read(long row, int position, bool& deleted, std::string& text) = 0;
    // Stores text in field position of the record with that key; stored is the field's text
    // as stored then.
    virtual Result Update(const std::vector<std::string>& key, int position, const std::string& text,
                          std::string& stored) = 0;
    virtual Result Delete(const std::vector<std::string>& key) = 0;
    // A new record from the texts of all fields (by position); stored as in Update.
    virtual Result Insert(const std::vector<std::string>& fields, std::vector<std::string>& stored) = 0;
    virtual std::string LastError() const = 0;
};
