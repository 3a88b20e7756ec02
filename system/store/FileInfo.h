#pragma once
// FileInfo: what a File needs to know about the kind of file it works on: where the file
// lies, how its header is made and checked, how big its header and its records are, and
// what is done before it is closed. FileTM (table and index files), FileTEXT (text files)
// and FileDBASE (dBASE III files) derive from it; a program may derive its own.
//
// The operations return 0 or a FileManagerError code (with the error slot set).
#include <string>

class File;

class FileInfo {
public:
    FileInfo() = default;
    virtual ~FileInfo() = default;

    virtual int fm_makepath(std::string& path);
    virtual int fm_createheader(File& file);
    virtual int fm_checkheader(File& file);
    virtual int fm_openinit(File& file);
    virtual int fm_beforeclose(File& file);
    virtual int IsText();
    // Called before the file is changed, made, deleted or renamed directly (a nonzero result
    // stops that), and after it was closed, deleted or renamed (FileTM lets the data store
    // step aside).
    virtual int fm_beforechange(File& file);
    virtual void fm_afterchange(File& file);

    // The layout of the open file, set by fm_openinit (and by the File for a new file).
    long headersize = 0;
    long recordsize = 1;
    std::string path;   // fm_makepath's default
};
