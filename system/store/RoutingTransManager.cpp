/*
 * Sends each call to one of several transaction managers: the base one, or a linked one that sits
 * in the slot of its fileset number. Calls that name a fileset or table go through Route, while
 * calls that have only a record pointer look for the manager that owns it. A linked manager joins
 * the thread's sub-transaction on the first routed call that needs it, not at its beginning. When
 * the outermost level ends, the joined managers end first and the base last, so that a refusal can
 * still stop the base.
 */
#include "RoutingTransManager.h"

#include "FileManager.h"
#include "FileManagerError.h"
#include "FileSet.h"
#include "TableInfo.h"

namespace {
// The kind of the calling thread's outermost sub-transaction (0 changing, 1 reading): the kind
// in which a linked set's server joins it.
thread_local int t_subKind = 1;
}   // namespace

RoutingTransManager::RoutingTransManager(std::unique_ptr<TransManager> base) : m_base(std::move(base)) {}

// Lets go of the linked managers while m_base still exists, whatever the order of the members.
RoutingTransManager::~RoutingTransManager()
{
    for (auto& l : m_linked)
        l.reset();
}

// Puts a manager into its slot, replacing the one there; null empties the slot, which is how
// Detach works. Numbers outside 0 to 255 are ignored, and the manager passed in is then destroyed.
void RoutingTransManager::Attach(long number, std::unique_ptr<LinkedTransManager> tm)
{
    if (number < 0 || number > 255)
        return;
    // Declared outside the locked block, so that if this is the last reference, the old manager is
    // destroyed after m_lock is released.
    std::shared_ptr<LinkedTransManager> old;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        old = std::move(m_linked[size_t(number)]);
        m_linked[size_t(number)] = std::move(tm);
        int count = 0;
        for (auto& l : m_linked)
            count += l ? 1 : 0;
        // Counted anew under the lock, so replacing a manager or emptying an empty slot cannot
        // make it drift. Readers test it without the lock.
        m_linkedCount = count;
    }
}

void RoutingTransManager::Detach(long number)
{
    Attach(number, nullptr);
}

// Takes a snapshot, so that callers can run the managers' methods without holding m_lock. The
// shared pointers keep each manager alive through the caller's loop, even if it is detached
// meanwhile.
std::vector<std::shared_ptr<LinkedTransManager>> RoutingTransManager::AllLinked()
{
    std::vector<std::shared_ptr<LinkedTransManager>> all;
    if (m_linkedCount.load(std::memory_order_relaxed) == 0)
        return all;
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& l : m_linked)
        if (l)
            all.push_back(l);
    return all;
}

// With nothing linked, the base is returned without taking the lock. A number outside the slots,
// such as -1, also means the base.
TransManager* RoutingTransManager::ForFileset(int fileset)
{
    if (m_linkedCount.load(std::memory_order_relaxed) == 0 || fileset < 0 || fileset > 255)
        return m_base.get();
    std::lock_guard<std::mutex> lock(m_lock);
    LinkedTransManager* l = m_linked[size_t(fileset)].get();
    return l ? static_cast<TransManager*>(l) : m_base.get();
}

// Opens a single level on the linked manager, however deep the base is. At base depth 3, the first
// call for a linked fileset takes that manager from 0 to 1; later calls find 1 and open nothing.
TransManager* RoutingTransManager::Route(int fileset)
{
    TransManager* tm = ForFileset(fileset);
    if (tm != m_base.get() && m_base->GetSubtransactionDepth() > 0 && tm->GetSubtransactionDepth() == 0)
        tm->beginsubtransaction(t_subKind);
    return tm;
}

TransManager* RoutingTransManager::Route(const TableInfo* info)
{
    // A null info becomes -1 and so goes to the base.
    return Route(info ? info->GetFileset() : -1);
}

// A record pointer does not tell its fileset, so each linked manager is asked in slot order, and
// the base gets what none of them claims. No sub-transaction is begun on this way.
TransManager* RoutingTransManager::OwnerOf(const char* record)
{
    for (auto& l : AllLinked())
        if (l->OwnsRecord(record))
            return l.get();
    return m_base.get();
}

// --- threads and sub-transactions -------------------------------------------------------------

void RoutingTransManager::ThreadStart()
{
    // Linked managers hear nothing of a thread's start, only of its end.
    m_base->ThreadStart();
}

void RoutingTransManager::ThreadEnd()
{
    for (auto& l : AllLinked())
        l->ThreadEnd();
    m_base->ThreadEnd();
}

// Only the base begins here; the kind is noted for linked managers that join later. The outermost
// call sets it, and a nested changing one can turn reading into changing but not back: after kinds
// 1 and then 0, a manager that joins next begins with 0.
int RoutingTransManager::beginsubtransaction(int kind)
{
    if (m_base->GetSubtransactionDepth() == 0)
        t_subKind = kind == 1 ? 1 : 0;
    else if (kind == 0)
        t_subKind = 0;
    return m_base->beginsubtransaction(kind);
}

int RoutingTransManager::endsubtransaction()
{
    // Inner levels exist in the base alone, so ending one leaves the linked managers' single level
    // open.
    if (m_base->GetSubtransactionDepth() != 1)
        return m_base->endsubtransaction();
    // The outermost end: the linked servers first; a refusal drops the work everywhere.
    int failed = 0;
    for (auto& l : AllLinked()) {
        // Depth 0 means that no routed call made this manager join, so there is nothing to end.
        if (l->GetSubtransactionDepth() == 0)
            continue;
        // After the first refusal, the managers still to come are aborted instead of ended.
        if (failed) {
            l->abortsubtransaction();
            continue;
        }
        int rc = l->endsubtransaction();
        if (rc != 0)
            failed = rc;
    }
    // The base has not ended yet, so its work can still be dropped. The caller gets the first
    // refusal's code.
    if (failed) {
        m_base->abortsubtransaction();
        // An error that is already set is kept, as it may say more than this general text.
        if (!FileManager::ep)
            FileManager::SetError(failed, "the other installation's database server did not commit the change");
        return failed;
    }
    return m_base->endsubtransaction();
}

// Linked managers are aborted only with the outermost level, and only those that joined; an inner
// abort goes to the base alone.
void RoutingTransManager::abortsubtransaction()
{
    if (m_base->GetSubtransactionDepth() == 1)
        for (auto& l : AllLinked())
            if (l->GetSubtransactionDepth() > 0)
                l->abortsubtransaction();
    m_base->abortsubtransaction();
}

// --- files and records -----------------------------------------------------------------------

int32_t RoutingTransManager::registerfile(int fileset, int32_t table, int version, int kind, int32_t recordLength)
{
    return Route(fileset)->registerfile(fileset, table, version, kind, recordLength);
}

int32_t RoutingTransManager::registerallfilesfromfileset(int fileset, char** entries)
{
    return Route(fileset)->registerallfilesfromfileset(fileset, entries);
}

int32_t RoutingTransManager::getrecnumber(int fileset, int32_t file)
{
    return Route(fileset)->getrecnumber(fileset, file);
}

int32_t RoutingTransManager::getnewrecord(int fileset, int32_t file)
{
    return Route(fileset)->getnewrecord(fileset, file);
}

short RoutingTransManager::lockrecord(int fileset, int32_t file, int32_t record)
{
    // Inside a sub-transaction, Route has the linked manager join first, so the lock is asked for
    // within that manager's own level.
    return Route(fileset)->lockrecord(fileset, file, record);
}

char* RoutingTransManager::getrecord(int fileset, int32_t file, int32_t record)
{
    return Route(fileset)->getrecord(fileset, file, record);
}

char* RoutingTransManager::getrecordex(int fileset, int32_t file, int32_t record, short* status)
{
    return Route(fileset)->getrecordex(fileset, file, record, status);
}

int RoutingTransManager::writechanged(char* record)
{
    // Without a fileset to route by, the record's address decides; the same holds for writemarked
    // and releaserecord.
    return OwnerOf(record)->writechanged(record);
}

int RoutingTransManager::writemarked(char* record)
{
    return OwnerOf(record)->writemarked(record);
}

void RoutingTransManager::releaserecord(char* record)
{
    OwnerOf(record)->releaserecord(record);
}

int32_t RoutingTransManager::getreclen(int fileset, int32_t file)
{
    return Route(fileset)->getreclen(fileset, file);
}

int32_t RoutingTransManager::backuprecord(int fileset, int32_t file, int32_t record, char* buffer, int32_t size)
{
    return Route(fileset)->backuprecord(fileset, file, record, buffer, size);
}

// --- table operations ----------------------------------------------------------------------------

int32_t RoutingTransManager::readprim(TableInfo* info, const char* key, char* record, int32_t* recno)
{
    return Route(info)->readprim(info, key, record, recno);
}

void RoutingTransManager::prefetchprim(TableInfo* info, const std::vector<const char*>& keys)
{
    // All keys belong to the one table of info, so a single routing serves the whole batch.
    Route(info)->prefetchprim(info, keys);
}

void RoutingTransManager::prefetchrecords(int fileset, int32_t file, const std::vector<int32_t>& records)
{
    Route(fileset)->prefetchrecords(fileset, file, records);
}

int32_t RoutingTransManager::savetable(TableInfo* info, char* record, int32_t a, int32_t b, int32_t c, int32_t d)
{
    return Route(info)->savetable(info, record, a, b, c, d);
}

int32_t RoutingTransManager::deltable(TableInfo* info, const char* key)
{
    return Route(info)->deltable(info, key);
}

int32_t RoutingTransManager::lockprim(TableInfo* info, const char* key, short* q, Transaction* t)
{
    return Route(info)->lockprim(info, key, q, t);
}

Select* RoutingTransManager::select(FileSet* fs, int32_t table, const TBed* condition, short a, short b,
                                    const int32_t* values, short n)
{
    // The fileset's own number picks the manager; a null fs goes to the base.
    return Route(fs ? int(fs->GetNumber()) : -1)->select(fs, table, condition, a, b, values, n);
}

int RoutingTransManager::readmemo(TableInfo* info, int position, const char* descriptor, char** data, int32_t* length)
{
    // The table decides the route, not the descriptor, which is passed on unread.
    return Route(info)->readmemo(info, position, descriptor, data, length);
}

int RoutingTransManager::writememo(TableInfo* info, int position, const char* data, int32_t length, char* descriptor)
{
    return Route(info)->writememo(info, position, data, length, descriptor);
}

// --- maintenance and backup ------------------------------------------------------------------------

int RoutingTransManager::preparefileset(int fileset)
{
    // Maintenance calls take the same route as record calls, so inside a sub-transaction they too
    // make a linked manager join.
    return Route(fileset)->preparefileset(fileset);
}

int32_t RoutingTransManager::opentable(int fileset, int32_t table, int version, int kind, int32_t recordLength)
{
    return Route(fileset)->opentable(fileset, table, version, kind, recordLength);
}

int RoutingTransManager::deletefiles(int fileset, int32_t table, int version, int kind)
{
    return Route(fileset)->deletefiles(fileset, table, version, kind);
}

int RoutingTransManager::rebuildindices(int fileset, int32_t table, int version)
{
    return Route(fileset)->rebuildindices(fileset, table, version);
}

int RoutingTransManager::rebuildindex(int fileset, int32_t table, int version, int index)
{
    return Route(fileset)->rebuildindex(fileset, table, version, index);
}

int RoutingTransManager::loadindices(int fileset, int32_t table, int version,
                                     const std::vector<std::vector<uint8_t>>& sorted)
{
    // The sorted entries are passed by reference to the manager that owns the fileset, without a
    // copy here.
    return Route(fileset)->loadindices(fileset, table, version, sorted);
}

int32_t RoutingTransManager::registertablefile(int fileset, int32_t table, int version, int kind)
{
    return Route(fileset)->registertablefile(fileset, table, version, kind);
}
