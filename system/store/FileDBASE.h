#pragma once
// FileDBASE: a dBASE III file: a 32-byte header (version 3, date, u32 record count, u16
// header length, u16 record length), 32-byte field descriptors, the byte 0x0D, then records
// of the record length (a flag byte, blank or '*', and the columns), and 0x1A at the end.
//
// Reading checks the header: a header length that does not fit the descriptors, a record
// length other than 1 plus the columns' lengths, unknown column types or a file shorter than
// its records give an error (Foreign or Damaged), never records. Writing makes the header
// from the descriptors set before create; the count is written back at close.
#include "FileInfo.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class FileDBASE : public FileInfo {
public:
    using Descriptor = std::array<uint8_t, 32>;

    explicit FileDBASE(const char* path = nullptr);

    int fm_makepath(std::string& path) override;
    int fm_createheader(File& file) override;
    int fm_checkheader(File& file) override;
    int fm_openinit(File& file) override;
    int fm_beforeclose(File& file) override;

    // Header information (filled by opening, set by the writer before create).
    long recordcount = 0;
    long recordlength = 0;
    std::vector<Descriptor> fields;

    // A descriptor: name (cut to 10 characters), type letter, length, decimals.
    static Descriptor MakeDescriptor(const std::string& name, char type, int length, int decimals);
    static std::string DescriptorName(const Descriptor& d);

private:
    long m_headerLength = 0;
};
