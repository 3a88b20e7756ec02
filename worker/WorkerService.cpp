/*
 * Builds the installation's dependency list in a std::string, whose length, unlike strlen, also
 * counts the 0 bytes behind the names.
 */
#include "WorkerService.h"

#include "ServiceCommandLine.h"

namespace WorkerService {

std::string Dependencies(int instance, bool requested)
{
    if (!requested)
        return std::string();
    std::string list = ServiceText::InstanceName("Tidora Database Server", "Tidora Database Server %d", instance);
    list += '\0';
    list += "LanmanWorkstation";
    list += '\0';
    return list;
}

}   // namespace WorkerService
