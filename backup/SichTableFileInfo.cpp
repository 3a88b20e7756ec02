/*
 * Fills a parameter block and hands it to FileTM, which then describes a table's own file or a
 * staging file beside it. The suffix stays in the path for good, while m_staging alone decides
 * whether FileTM's hooks around a change run.
 */
#include "SichTableFileInfo.h"

namespace {
SichTableFileBlock MakeBlock(int fileset, long table, int first, long recordLength, int second)
{
    SichTableFileBlock b;
    b.block.fileset = int16_t(fileset);
    b.block.table = int32_t(table);
    b.block.version = int16_t(first);
    b.block.recordLength = int16_t(recordLength);
    b.block.index = int16_t(second);
    return b;
}
}   // namespace

// The block is a base listed before FileTM because bases are built in order and FileTM receives
// its address.
SichTableFileInfo::SichTableFileInfo(int fileset, long table, int first, long recordLength, int second,
                                     const char* stagingSuffix)
    : SichTableFileBlock(MakeBlock(fileset, table, first, recordLength, second)), FileTM(&block),
      m_suffix(stagingSuffix ? stagingSuffix : ""), m_staging(stagingSuffix != nullptr)
{
}

int SichTableFileInfo::fm_makepath(std::string& p)
{
    int rc = FileTM::fm_makepath(p);
    if (rc == 0)
        p += m_suffix;
    return rc;
}

int SichTableFileInfo::fm_beforechange(File& file)
{
    return m_staging ? 0 : FileTM::fm_beforechange(file);
}

void SichTableFileInfo::fm_afterchange(File& file)
{
    if (!m_staging)
        FileTM::fm_afterchange(file);
}
