#include "MendUi.h"

#include <cstdio>

namespace {
// No windows here, and nobody to ask: every dialog is answered with its last button (OK, "No
// error-description", Cancel: nothing is repaired without a user), messages go to stderr.
class HeadlessWait : public MendWaitBox {
public:
    void Update(long) override {}
};

class HeadlessUi : public MendUi {
public:
    int Dialog(const DynaDialog& dialog) override { return dialog.buttons.empty() ? 0 : dialog.buttons.back().id; }
    void ProtocolOpen(const std::string&) override {}
    void ProtocolLine(int, const std::string&) override {}
    void ProtocolWaitOk() override {}
    void ProtocolClear() override {}
    void ProtocolClose() override {}
    std::unique_ptr<MendWaitBox> Wait(const std::string&, const std::string&, long) override
    {
        return std::make_unique<HeadlessWait>();
    }
    void Message(const std::string& title, const std::string& text1, const std::string& text2, int) override
    {
        std::fprintf(stderr, "%s: %s %s\n", title.c_str(), text1.c_str(), text2.c_str());
    }
};
}   // namespace

namespace MendUiHolder {
MendUi& Platform()
{
    static HeadlessUi ui;
    return ui;
}
}   // namespace MendUiHolder
