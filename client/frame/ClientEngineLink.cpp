#include "ClientEngineLink.h"

#include "DataBase.h"
#include "FieldTypes.h"
#include "FileManager.h"
#include "FileSet.h"
#include "Table.h"
#include "TableInfo.h"
#include "TableZugriff.h"
#include "TransManager.h"

#include <climits>
#include <cstring>

namespace {
constexpr short kNameField = 1;
constexpr short kValueField = 2;
constexpr short kNameLength = 20;
const char* const kNextPlatz = "NextPlatz";

// Ends the sub-transaction on every way out; Commit ends it with the changes.
class SubTransaction {
public:
    explicit SubTransaction(int kind) : m_rc(DataBase::beginsubtransaction(kind, 0)) {}
    ~SubTransaction() {
        // Not committed: leave nothing behind.
        if (m_rc == 0 && !m_done && DataBase::TM) DataBase::TM->abortsubtransaction();
    }
    int Begun() const { return m_rc; }
    int Commit() {
        m_done = true;
        return DataBase::endsubtransaction(nullptr, 0);
    }

private:
    int m_rc;
    bool m_done = false;
};
} // namespace

ClientEngineLink::ClientEngineLink(FileSet* calendarData) : m_fs(calendarData) {}

int ClientEngineLink::DefineCounterTable() {
    if (m_fs->GetTableInfo(kCounterTable)) return 0;
    FileManager::ClearError();
    // The calendar engine defines the same layout; defining it again is no error.
    TableInfo::Definition def;
    def.table = kCounterTable;
    def.name = "CounterTable";
    def.fields = {{kNameField, FieldType::String, kNameLength, "Name"},
                  {kValueField, FieldType::Long, short(FieldType::StorageSize(FieldType::Long, 0)), "Value"}};
    def.primary = {kNameField};
    return m_fs->DefineTable(def) ? 0 : -1;
}

long ClientEngineLink::TakeWorkstationNumber() {
    if (!m_fs) {
        FileManager::SetError(FileManagerError::InvalidArgument, "no calendar data for the workstation number");
        return -1;
    }
    if (DefineCounterTable() != 0) return -1;
    SubTransaction tx(0);
    if (tx.Begun() != 0) return -1;
    char key[kNameLength] = {};
    std::memcpy(key, kNextPlatz, std::strlen(kNextPlatz));
    Table* row = m_fs->GetTable(kCounterTable, key);
    if (!row) return -1;
    long number = 0;
    if (!row->isnew()) (*row)(kValueField) >> number;
    if (number < 0) number = 0;
    if (number >= LONG_MAX || number >= INT32_MAX) {
        m_fs->FreeTable(row);
        FileManager::SetError(FileManagerError::InvalidArgument, "the workstation counter has run out");
        return -1;
    }
    (*row)(kNameField) << kNextPlatz;
    (*row)(kValueField) << long(number + 1);
    int rc = row->save();
    m_fs->FreeTable(row);
    if (rc != 0) return -1;
    if (tx.Commit() != 0) return -1;
    return number;
}
