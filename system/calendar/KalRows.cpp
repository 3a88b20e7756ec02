/*
 * Returns error codes with FileManager's error slot set; in KalErrorCode an error already there
 * wins over the fallback.
 */
#include "KalRows.h"

#include "FileManager.h"

int KalErrorCode(int fallback)
{
    if (FileManager::ep)
        return FileManager::ep->GetCode();
    FileManager::SetError(fallback, "the calendar data could not be read or written");
    return fallback;
}

int KalFail(int code, const std::string& text)
{
    FileManager::SetError(code, text);
    return code;
}
