/*
 * Supplies the defaults for files without a header: the stored path, hooks that succeed without
 * acting, and a record count taken from the file's size.
 */
#include "FileInfo.h"

#include "File.h"

int FileInfo::fm_makepath(std::string& p)
{
    p = path;
    return 0;
}

int FileInfo::fm_createheader(File&)
{
    return 0;
}
int FileInfo::fm_checkheader(File&)
{
    return 0;
}

int FileInfo::fm_openinit(File& file)
{
    int64_t size = file.Size();
    if (size < 0)
        size = 0;
    long rs = recordsize > 0 ? recordsize : 1;
    // A partial last record is not counted: 105 bytes with a 10-byte header and 20-byte records
    // give 4.
    file.SetRecordCount(size > headersize ? long((size - headersize) / rs) : 0);
    return 0;
}

int FileInfo::fm_beforeclose(File&)
{
    return 0;
}
int FileInfo::IsText()
{
    return 0;
}
int FileInfo::fm_beforechange(File&)
{
    return 0;
}
void FileInfo::fm_afterchange(File&) {}
