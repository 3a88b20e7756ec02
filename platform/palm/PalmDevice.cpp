/*
 * Keeps a simulated handheld in memory and in one folder, as a user text file plus one binary file
 * per database. Load parses everything into locals and fills the members only after the last file
 * has decoded, so a failed load leaves the object as it was. Save goes the other way, encoding
 * each database and replacing its file by a rename. EncodeDatabase and DecodeDatabase mirror each
 * other field by field, so a change to the layout has to be made in both, in the same order.
 */
#include "PalmDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const char Magic[4] = {'T', 'P', 'D', 'R'};
const char Suffix[] = ".pdr";

// Shifting puts the low byte first whatever the host's byte order; 0x0102 is stored as 02 01.
void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Read position over a byte vector it does not own. U does no bounds check, so each read must be
// covered by an earlier Take.
struct Cursor {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    // Comparing with the remainder, not at + n with the size, keeps a huge n from overflowing; at
    // must never pass the end.
    bool Take(size_t n) const { return bytes.size() - at >= n; }
    // Reads n bytes, at most 4, low byte first: 01 02 with n = 2 gives 0x0201, which is 513.
    uint32_t U(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint32_t(bytes[at + i]) << (8 * i);
        at += n;
        return v;
    }
};

bool ReadFile(const std::filesystem::path& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFileWhole(const std::filesystem::path& path, const std::string& content)
{
    // Written beside and renamed, so a reader never sees half a file.
    std::filesystem::path temp = path;
    // The added ending makes ".new" the extension, so Load skips a leftover temporary file.
    temp += ".new";
    {
        // The inner block closes the stream before the rename, which Windows would refuse on a
        // file still open here.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(content.data(), std::streamsize(content.size()));
        if (!out)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

}   // namespace

// The pointer goes into the vector, so a later Add or Remove can invalidate it.
PalmDeviceRecord* PalmDeviceDatabase::Find(uint32_t id)
{
    for (auto& r : records)
        if (r.id == id)
            return &r;
    return nullptr;
}

uint32_t PalmDeviceDatabase::Add(const std::vector<uint8_t>& bytes, uint8_t attributes, uint32_t id, uint8_t category)
{
    // An explicit id at or above nextId pushes the counter past it: with nextId 0x100001, adding
    // 0x100005 makes the next one 0x100006. A lower id leaves the counter alone.
    if (id == 0)
        id = nextId++;
    else if (id >= nextId)
        nextId = id + 1;
    PalmDeviceRecord r;
    r.id = id;
    r.attributes = attributes;
    r.category = category;
    r.bytes = bytes;
    records.push_back(std::move(r));
    return id;
}

bool PalmDeviceDatabase::Remove(uint32_t id)
{
    auto it = std::find_if(records.begin(), records.end(), [id](const PalmDeviceRecord& r) { return r.id == id; });
    if (it == records.end())
        return false;
    // Erasing shifts the later records down, which keeps their index order.
    records.erase(it);
    return true;
}

std::vector<uint8_t> PalmDevice::EncodeDatabase(const PalmDeviceDatabase& db)
{
    std::vector<uint8_t> out(Magic, Magic + 4);
    PutU16(out, 1);
    PutU32(out, db.nextId);
    PutU32(out, uint32_t(db.records.size()));
    for (const auto& r : db.records) {
        PutU32(out, r.id);
        out.push_back(r.attributes);
        out.push_back(r.category);
        PutU32(out, uint32_t(r.bytes.size()));
        out.insert(out.end(), r.bytes.begin(), r.bytes.end());
    }
    return out;
}

int PalmDevice::DecodeDatabase(const std::vector<uint8_t>& bytes, PalmDeviceDatabase& db, std::string& error)
{
    Cursor c{bytes};
    // The header is 14 bytes: magic 4, version 2, next id 4, count 4. The length test comes first
    // so that memcmp cannot read past a short buffer.
    if (!c.Take(14) || std::memcmp(bytes.data(), Magic, 4) != 0) {
        error = "not a database file";
        return -1;
    }
    c.at = 4;
    if (c.U(2) != 1) {
        error = "unknown database file version";
        return -1;
    }
    PalmDeviceDatabase result;
    result.nextId = c.U(4);
    uint32_t count = c.U(4);
    for (uint32_t i = 0; i < count; ++i) {
        // A record head is 10 bytes: id 4, attributes 1, category 1, size 4.
        if (!c.Take(10)) {
            error = "database file ends inside a record head";
            return -1;
        }
        PalmDeviceRecord r;
        r.id = c.U(4);
        r.attributes = uint8_t(c.U(1));
        r.category = uint8_t(c.U(1));
        uint32_t size = c.U(4);
        if (size > PalmMaxRecordSize || !c.Take(size)) {
            error = "database file holds a record beyond its end or too large";
            return -1;
        }
        r.bytes.assign(bytes.begin() + long(c.at), bytes.begin() + long(c.at + size));
        c.at += size;
        result.records.push_back(std::move(r));
    }
    // Reached only when every record was read, so db stays untouched on an error.
    db = std::move(result);
    return 0;
}

int PalmDevice::Load(std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(m_folder, ec)) {
        error = "no such folder: " + m_folder;
        return -1;
    }
    uint32_t id = 0;
    std::string name;
    // Without this file the loop does not run, leaving id 0 and an empty name.
    std::ifstream user(fs::path(m_folder) / "user.txt");
    for (std::string line; std::getline(user, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("id=", 0) == 0)
            id = uint32_t(std::strtoul(line.c_str() + 3, nullptr, 10));
        else if (line.rfind("name=", 0) == 0)
            name = line.substr(5);
    }
    std::map<std::string, PalmDeviceDatabase> dbs;
    for (const auto& entry : fs::directory_iterator(m_folder, ec)) {
        if (entry.path().extension() != Suffix)
            continue;
        std::vector<uint8_t> bytes;
        PalmDeviceDatabase db;
        if (!ReadFile(entry.path(), bytes) || DecodeDatabase(bytes, db, error) != 0) {
            error = entry.path().filename().string() + ": " + (error.empty() ? "cannot be read" : error);
            return -1;
        }
        // The key is the file name without its suffix, which Save appends again.
        dbs[entry.path().stem().string()] = std::move(db);
    }
    userId = id;
    userName = name;
    databases = std::move(dbs);
    return 0;
}

int PalmDevice::Save() const
{
    namespace fs = std::filesystem;
    std::ostringstream user;
    user << "id=" << userId << "\nname=" << userName << "\n";
    // The first failed write ends the save; files replaced before it keep their new content.
    if (!WriteFileWhole(fs::path(m_folder) / "user.txt", user.str()))
        return -1;
    for (const auto& [name, db] : databases) {
        auto bytes = EncodeDatabase(db);
        if (!WriteFileWhole(fs::path(m_folder) / (name + Suffix), std::string(bytes.begin(), bytes.end())))
            return -1;
    }
    return 0;
}
