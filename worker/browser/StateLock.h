#pragma once
// The lock a request takes on its session's WebSessionState while it changes the state (the
// form actions, the form fields applied to the edited object): exclusive, so that no other
// request of the same browser reads a half-changed state or an EditObject deleted meanwhile.
#include "WebSessionState.h"

#include <mutex>

inline std::unique_lock<decltype(WebSessionState::lock)> LockStateForChange(WebSessionState& state)
{
    return std::unique_lock<decltype(WebSessionState::lock)>(state.lock);
}
