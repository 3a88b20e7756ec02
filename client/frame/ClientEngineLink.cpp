#include "ClientEngineLink.h"

#include "FileManager.h"
#include "OmbraKalender.h"

ClientEngineLink::ClientEngineLink(FileSet* calendarData) : m_fs(calendarData) {}

long ClientEngineLink::TakeWorkstationNumber()
{
    if (!m_fs) {
        FileManager::SetError(FileManagerError::InvalidArgument, "no calendar data for the workstation number");
        return -1;
    }
    // The engine defines the calendar tables of a fresh data folder.
    OmbraKalender engine(m_fs);
    if (!engine.IsReady())
        return -1;
    return OmbraKalender::TakeNextPlatz(m_fs);
}
