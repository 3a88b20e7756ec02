#pragma once
// MendUi: what the maintenance library shows the user, behind one interface so that its flows
// run (and are tested) without windows: the dynamic dialogs of the error handler, its protocol
// window, wait boxes with progress, and message boxes. The Windows build shows them with the
// framework's AppDyna, SysWait and ApplicationManager::SysMeldungIcon (MendUi_win32.cpp); the
// native build has no windows and answers every dialog with its last button (MendUi_posix.cpp).
#include <memory>
#include <string>
#include <vector>

// A dialog as the error handler's table gives it: title, box and lines in character cells,
// buttons (the id of the pressed one is the dialog's result).
struct DynaDialog {
    struct Line {
        int column, row;
        std::string text;
    };
    struct Button {
        int id;
        std::string text;
        int column, row;
    };
    std::string title;
    int column = 0, row = 0, width = 0, height = 0;
    std::vector<Line> lines;
    std::vector<Button> buttons;
};

class MendWaitBox {
public:
    virtual ~MendWaitBox() = default;   // removes the box
    virtual void Update(long position) = 0;
};

class MendUi {
public:
    virtual ~MendUi() = default;
    virtual int Dialog(const DynaDialog& dialog) = 0;

    // The protocol window of the "Show" mode: 16 lines, one " OK " button.
    virtual void ProtocolOpen(const std::string& title) = 0;
    virtual void ProtocolLine(int row, const std::string& text) = 0;   // row 0..15
    virtual void ProtocolWaitOk() = 0;
    virtual void ProtocolClear() = 0;
    virtual void ProtocolClose() = 0;

    // A wait box with two texts (caption, message) and a progress bar running to workload
    // (0: none).
    virtual std::unique_ptr<MendWaitBox> Wait(const std::string& caption, const std::string& message,
                                              long workload) = 0;
    // A message box (icon 16: the stop sign).
    virtual void Message(const std::string& title, const std::string& text1, const std::string& text2, int icon) = 0;
};

namespace MendUiHolder {
// The user interface in use: the one set (tests), else the platform's.
MendUi& Get();
void Set(MendUi* ui);
MendUi& Platform();
}   // namespace MendUiHolder
