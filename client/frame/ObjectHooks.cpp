/*
 * Keeps two process-wide procedure pointers in atomics, so that one thread may set a hook while
 * another calls it.
 */
#include "ObjectHooks.h"

#include <atomic>

namespace {
std::atomic<ShowObjectHook> g_show{nullptr};
std::atomic<AskRightHook> g_askRight{nullptr};
}   // namespace

void SetShowObjectHook(ShowObjectHook hook)
{
    g_show.store(hook);
}
void SetAskRightHook(AskRightHook hook)
{
    g_askRight.store(hook);
}
ShowObjectHook GetShowObjectHook()
{
    return g_show.load();
}
AskRightHook GetAskRightHook()
{
    return g_askRight.load();
}

int CallShowObjectHook(XDatum date, long objectId)
{
    // One load serves both the test and the call; a second load could return null if the hook is
    // cleared in between.
    ShowObjectHook hook = g_show.load();
    if (!hook)
        return 0;
    hook(date, objectId);
    return 1;
}

int CallAskRightHook(long objectId)
{
    AskRightHook hook = g_askRight.load();
    return hook ? hook(objectId) : 0;
}
