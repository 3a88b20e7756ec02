/*
 * Keeps the replaceable user interface; while none is set, the platform's own answers.
 */
#include "MendUi.h"

#include <atomic>

namespace {
std::atomic<MendUi*> g_ui{nullptr};
}   // namespace

namespace MendUiHolder {
MendUi& Get()
{
    MendUi* ui = g_ui.load();
    return ui ? *ui : Platform();
}

void Set(MendUi* ui)
{
    g_ui.store(ui);
}
}   // namespace MendUiHolder
