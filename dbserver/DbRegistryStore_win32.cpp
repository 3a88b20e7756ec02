/*
 * Keeps configuration values as strings under one registry key, which is opened in the constructor
 * and closed in the destructor.
 */
#include "DbRegistryStore_win32.h"

#include <windows.h>

#include <vector>

// Instance 2 gives a name ending in 2; 0 or less leaves the name without a number.
std::string DbRegistryStore::KeyName(int instance)
{
    std::string name = "SOFTWARE\\Varnholt Gbr\\TidoraDbServer";
    if (instance >= 1)
        name += std::to_string(instance);
    return name;
}

DbRegistryStore::DbRegistryStore(int instance)
{
    HKEY key = nullptr;
    std::string name = KeyName(instance);
    // If the key cannot be opened or made for writing, it is opened for reading alone: reads then
    // work and Write returns false.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS ||
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS)
        m_key = key;
}

DbRegistryStore::~DbRegistryStore()
{
    if (m_key)
        RegCloseKey(HKEY(m_key));
}

bool DbRegistryStore::Read(const char* name, std::string& value)
{
    if (!m_key)
        return false;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(HKEY(m_key), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || size > 65536)
        return false;
    // The extra zero byte ends the text even when the stored value has no terminator.
    std::vector<char> buffer(size_t(size) + 1, '\0');
    if (RegQueryValueExA(HKEY(m_key), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    value.assign(buffer.data());   // up to the first 0 (a value may or may not carry one)
    return true;
}

bool DbRegistryStore::Write(const char* name, const std::string& value)
{
    if (!m_key)
        return false;
    // The size includes the final zero, as REG_SZ expects.
    return RegSetValueExA(HKEY(m_key), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          DWORD(value.size() + 1)) == ERROR_SUCCESS;
}
