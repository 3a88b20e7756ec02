// The component runtime natively: nothing to start; the calls are counted for the tests.
#include "ComRuntime.h"

#include <chrono>

#include "StandInFaults.h"

namespace wince {

HRESULT CoInitializeEx(void* reserved, uint32_t model)
{
    (void)model;
    const HRESULT hr = StandInFaults::Check("CoInitializeEx");
    if (FAILED(hr))
        return hr;
    return reserved == nullptr ? S_OK : E_INVALIDARG;
}

void CoUninitialize()
{
    StandInFaults::Check("CoUninitialize");
}

void GetCurrentFileTime(FILETIME* time)
{
    if (time == nullptr)
        return;
    // 100-ns units between 1601-01-01 and 1970-01-01.
    constexpr uint64_t UnixEpoch = 116444736000000000ull;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const uint64_t ticks =
        UnixEpoch + static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100);
    time->dwLowDateTime = static_cast<uint32_t>(ticks);
    time->dwHighDateTime = static_cast<uint32_t>(ticks >> 32);
}

}   // namespace wince
