#pragma once
// The names the service frame takes from the worker (portable, so that they are tested
// natively).
//
// Service: "Tidora Mail Internet", or "Tidora Mail Internet %d" for instance 1 to 9; the older
// name of earlier installations "Tidora Mail+Internet" (never with an instance). The commands
// (/e, /s, /d, /i) open the name in use first, the reload after the settings sheet the older
// name first.
// Dependencies, only when /d follows the install switch: the database server's service of the
// same instance ("Tidora Database Server" or "Tidora Database Server %d"), then
// "LanmanWorkstation"; as CreateServiceA takes them: each name ended by a 0 byte, the list by
// one more (the std::string's own terminator).
#include <string>

namespace WorkerService {
constexpr const char* Name = "Tidora Mail Internet";
constexpr const char* NameFormat = "Tidora Mail Internet %d";
constexpr const char* OlderName = "Tidora Mail+Internet";
constexpr const char* WindowClass = "TidoraWorkerMain";
constexpr const char* EventSource = "TidoraWorker";

std::string Dependencies(int instance, bool requested);
}   // namespace WorkerService
