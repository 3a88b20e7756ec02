#pragma once
// The levels of a log line of the services (LogWriter) and of the servers inside them, one bit
// each, so that a mask says which levels are logged (5: errors and information). The numbers are
// in the services' settings: never change them.
enum LogLevel : int {
    LogError = 1,
    LogWarning = 2,
    LogInformation = 4,
    LogDetail = 8,   // protocol detail: every command or request of a client
};
