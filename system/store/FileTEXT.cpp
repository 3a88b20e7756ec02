/*
 * Treats a file as plain bytes without a header: records are one byte long, so record count and
 * position are byte count and offset, and header creation and checking succeed without touching
 * the file.
 */
#include "FileTEXT.h"

#include "File.h"

FileTEXT::FileTEXT(const char* p)
{
    if (p)
        path = p;
    headersize = 0;
    recordsize = 1;
}

int FileTEXT::fm_makepath(std::string& p)
{
    p = path;
    return 0;
}

int FileTEXT::fm_createheader(File&)
{
    return 0;
}
int FileTEXT::fm_checkheader(File&)
{
    return 0;
}

int FileTEXT::fm_openinit(File& file)
{
    headersize = 0;
    recordsize = 1;
    int64_t size = file.Size();
    file.SetRecordCount(size < 0 ? 0 : long(size));
    return 0;
}

int FileTEXT::IsText()
{
    return 1;
}
