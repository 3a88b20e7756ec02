#pragma once
// FileTM: a table file (index 0) or an index file (1 to 10) of a file set, described by
// file set, table, version, record length and index number. Its path is
// <data folder>/fsNNN/tTTTTTvV.dat (index files .ixN, in the index folder), the folders being
// FileManager's paths of kind 0 and 1. The header and the records are as StoreFormat.h
// describes them.
//
// The record length of the description is the record size in the file, status byte included
// (the table's record length plus 1, at least 5); 0 takes it from the file's header when the
// file is opened. Index files have records of one page (4096 bytes) after a header page.
//
// Before this program writes, makes, deletes or renames such a file directly, the data store
// puts everything its log holds into the files and lets go of them; when the file is closed
// after a change, the store (in this and every other program) reads it anew. A table file
// written this way gets the index marker 0, so the store rebuilds its indices before use
// unless the writer built them and set the marker to 2.
#include "FileInfo.h"

#include <cstdint>

struct FileTMDescription {
    int16_t fileset = 0;
    int32_t table = 0;
    int16_t version = 0;
    int16_t recordLength = 0;
    int16_t index = 0;
};

class FileTM : public FileInfo {
public:
    explicit FileTM(const FileTMDescription* description);

    int fm_makepath(std::string& path) override;
    int fm_createheader(File& file) override;
    int fm_checkheader(File& file) override;
    int fm_openinit(File& file) override;
    int fm_beforeclose(File& file) override;
    int IsText() override;
    int fm_beforechange(File& file) override;
    void fm_afterchange(File& file) override;

    const FileTMDescription* GetDescription() const { return m_desc; }
    // The data store's step aside before a direct change of the files of a data folder (0,
    // or an error code when it cannot: then nothing may be changed), and its reading them
    // anew afterwards. A library attached to its host (DataBase::AttachHost) asks the host's.
    static int StepAside(const std::string& dataFolder, const std::string& indexFolder);
    static void ReadAnew(const std::string& dataFolder);
    // The folder whose store must step aside for a direct change.
    std::string DataFolder() const;

private:
    const FileTMDescription* m_desc;
    long m_recordSizeFromHeader = 0;
};
