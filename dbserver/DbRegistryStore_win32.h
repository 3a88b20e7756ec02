#pragma once
// DbRegistryStore: the database server's configuration values in the registry, under
// HKEY_LOCAL_MACHINE "SOFTWARE\Varnholt Gbr\TidoraDbServer" with the instance number (1 or
// more) appended to the last part of the key name. The key is made when missing; when it
// cannot be opened every read fails (the defaults are used). Windows only.
#include "DbServerConfig.h"

#include <string>

class DbRegistryStore : public DbConfigStore {
public:
    explicit DbRegistryStore(int instance);
    ~DbRegistryStore() override;
    DbRegistryStore(const DbRegistryStore&) = delete;
    DbRegistryStore& operator=(const DbRegistryStore&) = delete;

    static std::string KeyName(int instance);

    bool Read(const char* name, std::string& value) override;
    bool Write(const char* name, const std::string& value) override;

private:
    void* m_key = nullptr;   // HKEY
};
