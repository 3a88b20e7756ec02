// Fuzz target for the worker's readers of stored settings (the calendar data is written by
// every program of the installation, and by hand): each key the reader asks for gets the next
// piece of the input (pieces end at a 0 byte). What is read must survive a write and a second
// read unchanged, and the stored reminder time and protected values must be read without harm.
#include "SecretProtection.h"
#include "WorkerSettings.h"
#include "WorkerTick.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

class PieceStore : public WorkerSettingStore {
public:
    PieceStore(const uint8_t* data, size_t size)
    {
        std::string piece;
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == 0) {
                m_pieces.push_back(piece);
                piece.clear();
            } else {
                piece += char(data[i]);
            }
        }
        m_pieces.push_back(piece);
    }
    std::string Get(const std::string& key) override
    {
        auto it = values.find(key);
        if (it != values.end())
            return it->second;
        std::string value = m_next < m_pieces.size() ? m_pieces[m_next++] : std::string();
        values[key] = value;
        return value;
    }
    int Set(const std::string& key, const std::string& value) override
    {
        values[key] = value;
        return 0;
    }
    std::map<std::string, std::string> values;

private:
    std::vector<std::string> m_pieces;
    size_t m_next = 0;
};

class MapStore : public WorkerSettingStore {
public:
    std::string Get(const std::string& key) override
    {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    int Set(const std::string& key, const std::string& value) override
    {
        values[key] = value;
        return 0;
    }
    std::map<std::string, std::string> values;
};

// The stored form without the protected values (each protection is fresh).
std::map<std::string, std::string> Comparable(const WorkerSettings& s)
{
    MapStore store;
    s.Write(store, 3);
    for (const char* secret : {"TDWAlarmLoginPwdPlatz3", "TDWMAPIPasswordPlatz3", "TDWPop3PasswordPlatz3"})
        store.values.erase(secret);
    return store.values;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool keyFileSet = [] {
        static std::string file = "/tmp/tidora-worker-settings-fuzzer.key";
#ifndef _WIN32
        setenv("TIDORA_SECRET_KEY_FILE", file.c_str(), 0);
#endif
        return true;
    }();
    (void)keyFileSet;

    PieceStore store(data, size);
    WorkerSettings first;
    first.Read(store, 3);

    MapStore written;
    first.Write(written, 3);
    WorkerSettings second;
    second.Read(written, 3);
    if (Comparable(first) != Comparable(second) || first.alarmLoginPassword != second.alarmLoginPassword ||
        first.mapiPassword != second.mapiPassword || first.pop3Password != second.pop3Password)
        std::abort();

    std::string text(reinterpret_cast<const char*>(data), size);
    XDateTime moment;
    if (WorkerTick::ParseReminderTime(text, moment) && WorkerTick::FormatReminderTime(moment) != text)
        std::abort();
    SecretProtection::Reveal(text);
    return 0;
}
