/*
 * Keeps two tables by call name under one lock: the armed failures and the call counts. Arm fills
 * the first, and Check updates both.
 */
#include "StandInFaults.h"

#include <map>
#include <mutex>

namespace wince {

namespace {

struct Armed {
    HRESULT hr;
    int skip;
};

struct FaultTable {
    std::mutex lock;
    std::map<std::string, Armed, std::less<>> armed;
    std::map<std::string, int, std::less<>> calls;
};

FaultTable& Table()
{
    static FaultTable table;
    return table;
}

}   // namespace

void StandInFaults::Arm(const std::string& call, HRESULT hr, int skip)
{
    FaultTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    // Arming a name again replaces its earlier entry, and a negative skip counts as 0.
    t.armed[call] = Armed{hr, skip < 0 ? 0 : skip};
}

void StandInFaults::Clear()
{
    FaultTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.armed.clear();
    t.calls.clear();
}

HRESULT StandInFaults::Check(const char* call)
{
    FaultTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    // Counting comes before the fault lookup, so calls that fail are counted too.
    auto counted = t.calls.find(call);
    if (counted == t.calls.end())
        t.calls.emplace(call, 1);
    else
        ++counted->second;
    auto it = t.armed.find(call);
    if (it == t.armed.end())
        return S_OK;
    // With skip 1 the first call lowers it to 0 and succeeds; the second fails and removes the
    // entry.
    if (it->second.skip > 0) {
        --it->second.skip;
        return S_OK;
    }
    const HRESULT hr = it->second.hr;
    t.armed.erase(it);
    return hr;
}

int StandInFaults::Calls(const std::string& call)
{
    FaultTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.calls.find(call);
    return it == t.calls.end() ? 0 : it->second;
}

}   // namespace wince
