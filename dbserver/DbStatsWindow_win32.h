#pragma once
// DbStatsWindow: the statistics window of the database server ("/t"): the clients connected
// to a server and the transactions they hold open, and a button that disconnects a client.
// A protocol client of its own (DbStatsClient). Windows only.
//
// Exit codes of Run: 0 when the window was closed normally; 1 when the server could not be
// reached or the connection was lost (after the message box says so), so that a caller never
// takes a failure for success.
#include "DbStatsClient.h"

#include <string>

class DbStatsWindow {
public:
    DbStatsWindow(const std::string& address, int port);
    int Run(void* moduleInstance);

    // The dialog's handler (the trampoline's target, on the window property "TidoraDbServer").
    long long Handle(void* window, unsigned message, unsigned long long wParam, long long lParam);

private:
    void Refresh(void* window);
    void Lost(void* window, bool writing);

    std::string m_address;
    int m_port;
    void* m_module = nullptr;
    DbStatsClient m_client;
    int m_result = 0;
};
