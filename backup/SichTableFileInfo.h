#pragma once
// SichTableFileInfo: the description of one file of a table (FileTM: path, header, checks and
// opening as the data store makes them) from a parameter block of file set, table, first file
// number (the table version), record length (the record size in the file, 0: from the header)
// and second number (0 the table file, n the index files).
//
// A staging description names a file beside the table's own ("...dat" + suffix): the restore
// builds the new table file there and, once it is complete, gives it the table file's name.
// While staging, the data store is not disturbed (nobody else knows that file); for the final
// rename (StepAside), the store puts its log into the files and lets go of them first, as for
// every direct change of a table file.
#include "FileTM.h"

#include <string>

struct SichTableFileBlock {
    FileTMDescription block;
};

class SichTableFileInfo : private SichTableFileBlock, public FileTM {
public:
    SichTableFileInfo(int fileset, long table, int first, long recordLength, int second,
                      const char* stagingSuffix = nullptr);

    int fm_makepath(std::string& path) override;
    int fm_beforechange(File& file) override;
    void fm_afterchange(File& file) override;

    // From now on a direct change makes the data store step aside (for the rename); the path
    // stays the staging file's.
    void StepAside() { m_staging = false; }

private:
    std::string m_suffix;
    bool m_staging;
};
