#pragma once
// PalmDevice: the handheld of the stand-in Sync Manager, kept in the files of one folder, so a
// test can lay out a handheld's databases record by record and read back what a conduit wrote.
//
// Files of the folder (all integers little-endian):
//   "user.txt"      two lines "id=<decimal user id>" and "name=<user name>"
//   "<db>.pdr"      one database: "TPDR", u16 version 1, u32 next record id, u32 record count,
//                   then per record: u32 id, u8 attributes (PalmRecordAttribute), u8 category,
//                   u32 size, the bytes. The order of the records is their index order.
// Load refuses a file that is shorter than its counts claim, or holds a record larger than
// PalmMaxRecordSize, and keeps nothing of it.
#include "PalmSyncTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PalmDeviceRecord {
    uint32_t id = 0;
    uint8_t attributes = 0;
    uint8_t category = 0;
    std::vector<uint8_t> bytes;
};

struct PalmDeviceDatabase {
    uint32_t nextId = 0x100001;
    std::vector<PalmDeviceRecord> records;

    PalmDeviceRecord* Find(uint32_t id);
    // Appends a record; id 0 takes the next id. The record's id.
    uint32_t Add(const std::vector<uint8_t>& bytes, uint8_t attributes = 0, uint32_t id = 0, uint8_t category = 0);
    bool Remove(uint32_t id);
};

class PalmDevice {
public:
    PalmDevice() = default;
    explicit PalmDevice(std::string folder) : m_folder(std::move(folder)) {}

    // Reads user and databases from the folder (a folder without files is an empty handheld).
    // 0, or -1 with the reason in error.
    int Load(std::string& error);
    // Writes user and every database. 0 or -1.
    int Save() const;

    const std::string& Folder() const { return m_folder; }
    uint32_t userId = 0;
    std::string userName;
    std::map<std::string, PalmDeviceDatabase> databases;

    // The bytes of a database file and back (for the file format's tests).
    static std::vector<uint8_t> EncodeDatabase(const PalmDeviceDatabase& db);
    static int DecodeDatabase(const std::vector<uint8_t>& bytes, PalmDeviceDatabase& db, std::string& error);

private:
    std::string m_folder;
};
