/*
 * Writes the lines of one error description to a text file and, in Show mode, to a window as well.
 * The constructor opens both, Append feeds them and Close shuts them. File errors are cleared
 * after each step, so trouble with the protocol file is not left in the error slot.
 */
#include "ErrorProtocol.h"

#include "FileManager.h"
#include "MendStrings.h"
#include "MendUi.h"

ErrorProtocol::ErrorProtocol(MendUi& ui, int mode)
    : m_ui(ui), m_mode(mode), m_info(FileManager::MakePath(2, FileName).c_str()), m_file(&m_info)
{
    if (m_file.open(2, 4, 1) != 0) {
        FileManager::ClearError();
        // A file that cannot be opened is created and then opened the same way; if either step
        // fails, m_fileOpen stays false and Append skips the file.
        if (m_file.create() == 0 && m_file.open(2, 4, 1) == 0)
            m_fileOpen = true;
    } else {
        m_fileOpen = true;
    }
    FileManager::ClearError();
    if (m_mode == Show)
        m_ui.ProtocolOpen(MendStrings::Text(1));
    else
        m_wait = m_ui.Wait(MendStrings::Text(2), MendStrings::Text(3), 0);
}

ErrorProtocol::~ErrorProtocol()
{
    Close();
}

void ErrorProtocol::Append(const std::string& line)
{
    if (!m_open)
        return;
    if (m_fileOpen) {
        m_file.pos(0, 0, 2);
        m_file << (line + "\n").c_str();
        FileManager::ClearError();
    }
    if (m_mode == Show) {
        m_ui.ProtocolLine(m_row, line);
        if (++m_row == WindowLines) {
            m_ui.ProtocolWaitOk();
            m_ui.ProtocolClear();
            m_row = 0;
        }
    }
}

void ErrorProtocol::Close()
{
    if (!m_open)
        return;
    // Set before the work, so the destructor does nothing after an explicit Close.
    m_open = false;
    if (m_fileOpen)
        m_file.close();
    FileManager::ClearError();
    m_wait.reset();
    if (m_mode == Show) {
        m_ui.ProtocolWaitOk();
        m_ui.ProtocolClose();
    }
}

void ErrorProtocol::AppendLine(const char* line, void* protocol)
{
    if (protocol && line)
        static_cast<ErrorProtocol*>(protocol)->Append(line);
}
