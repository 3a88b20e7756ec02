#pragma once
// ClientEngineLink: what the client's frame needs of the calendar data in file set 30 before
// a calendar window exists. Portable.
//
// TakeWorkstationNumber: the workstation number of a client that has none, taken from the
// calendar engine (OmbraKalender::TakeNextPlatz: the counter row "NextPlatz", 0 when there is
// none, raised by one in the same changing transaction, so two clients starting at once on one
// data folder never get the same number). The engine defines its tables first when the data
// folder is fresh. -1 on failure (the error slot says why).
class FileSet;

class ClientEngineLink {
public:
    explicit ClientEngineLink(FileSet* calendarData);

    long TakeWorkstationNumber();

    static constexpr long kCalendarFileSet = 30;

private:
    FileSet* m_fs;
};
