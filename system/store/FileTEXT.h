#pragma once
// FileTEXT: a text file (the error protocol "errors.dab" and the like): no header; <<
// writes the text as given at the current byte position, >> reads one line (without its line
// end) into a buffer of at least 1024 bytes.
#include "FileInfo.h"

class FileTEXT : public FileInfo {
public:
    explicit FileTEXT(const char* path = nullptr);
    int fm_makepath(std::string& path) override;
    int fm_createheader(File& file) override;
    int fm_checkheader(File& file) override;
    int fm_openinit(File& file) override;
    int IsText() override;
};
