#pragma once
// ErrorProtocol: the description of one handled database error. Its lines are appended to the
// text file "errors.dab" in the work folder (FileManager path kind 2), each followed by a line
// feed; a file that can neither be opened nor made is skipped. The mode the user chose:
//   Print (5000) and None (5002): a wait box stays up while the lines go to the file only;
//   Show (5001): the lines also fill a window of 16 lines from the top; after the 16th the
//   window waits for " OK ", is cleared and fills again; closing waits for " OK " once more.
#include "File.h"
#include "FileTEXT.h"

#include <memory>
#include <string>

class MendUi;
class MendWaitBox;

class ErrorProtocol {
public:
    enum Mode { Print = 5000, Show = 5001, None = 5002 };
    static constexpr int WindowLines = 16;
    static constexpr const char* FileName = "errors.dab";

    ErrorProtocol(MendUi& ui, int mode);
    ~ErrorProtocol();
    ErrorProtocol(const ErrorProtocol&) = delete;
    ErrorProtocol& operator=(const ErrorProtocol&) = delete;

    void Append(const std::string& line);
    void Close();
    bool IsOpen() const { return m_open; }
    // A line callback (the repair's and the error object's) that appends to the protocol.
    static void AppendLine(const char* line, void* protocol);

private:
    MendUi& m_ui;
    int m_mode;
    bool m_open = true;
    int m_row = 0;
    FileTEXT m_info;
    File m_file;
    bool m_fileOpen = false;
    std::unique_ptr<MendWaitBox> m_wait;
};
