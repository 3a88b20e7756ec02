#pragma once
// ClientEngineLink: what the client's frame needs of the calendar data in file set 30 before
// a calendar window exists. Portable.
//
// TakeWorkstationNumber: the workstation number of a client that has none: the value of the
// row "NextPlatz" of CounterTable (table 14: field 1 Name STRING 20, the key; field 2 Value
// LONG), 0 when there is no row; the row then holds the number plus 1. The read and the write
// are one changing sub-transaction, so two clients starting at once on one data folder never
// get the same number (the data store's writer lock serialises them). -1 on failure (the
// error slot says why).
class FileSet;

class ClientEngineLink {
public:
    explicit ClientEngineLink(FileSet* calendarData);

    long TakeWorkstationNumber();

    static constexpr long kCalendarFileSet = 30;
    static constexpr long kCounterTable = 14;

private:
    int DefineCounterTable();

    FileSet* m_fs;
};
