/*
 * Looks up the conduit's messages by id and writes them to the HotSync log. A text comes from the
 * installed loader if that gives one, otherwise from the English table compiled in here. The
 * loader is one pointer shared by all callers, so it must be set before the first lookup that
 * should use it.
 */
#include "ConduitTexts.h"

#include "ConduitStrings.h"
#include "PalmHotSyncLog.h"

namespace {

ConduitTextLoader g_loader = nullptr;

const char* BuiltIn(int id)
{
    switch (id) {
    case IDS_CALENDAR_CONFIG: return TEXT_CALENDAR_CONFIG;
    case IDS_NO_USERNAME: return TEXT_NO_USERNAME;
    case IDS_READ_ERROR: return TEXT_READ_ERROR;
    case IDS_WRITE_ERROR: return TEXT_WRITE_ERROR;
    case IDS_READ_BY_ID_ERROR: return TEXT_READ_BY_ID_ERROR;
    case IDS_RIGHTS_APPOINTMENT: return TEXT_RIGHTS_APPOINTMENT;
    case IDS_MAIL_FAILED: return TEXT_MAIL_FAILED;
    case IDS_MAIL_FAILED_TO: return TEXT_MAIL_FAILED_TO;
    case IDS_RIGHTS_EVENT: return TEXT_RIGHTS_EVENT;
    case IDS_RIGHTS_TASK: return TEXT_RIGHTS_TASK;
    case IDS_OUT_OF_RANGE: return TEXT_OUT_OF_RANGE;
    case IDS_MALFORMED_RECORD: return TEXT_MALFORMED_RECORD;
    case IDS_TOO_LARGE: return TEXT_TOO_LARGE;
    case IDS_DATABASE_START: return TEXT_DATABASE_START;
    default: return "";
    }
}

}   // namespace

void SetConduitTextLoader(ConduitTextLoader loader)
{
    g_loader = loader;
}

std::string ConduitText(int id)
{
    if (g_loader) {
        std::string text = g_loader(id);
        // An empty answer counts as a missing entry; an id unknown to both sources ends as an
        // empty string.
        if (!text.empty())
            return text;
    }
    return BuiltIn(id);
}

void ConduitLog(int id, int activity)
{
    ConduitLogText(ConduitText(id), activity);
}

void ConduitLogText(const std::string& text, int activity)
{
    LogAddEntry(text.c_str(), activity, 1);
}
