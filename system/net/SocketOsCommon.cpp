// Address classification shared by both socket platforms.
#include "SocketOs.h"

namespace SocketOs {

bool IsPrivateIPv4(const unsigned char b[4])
{
    return b[0] == 10 || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168) ||
           (b[0] == 100 && (b[1] & 0xC0) == 64);
}

bool IsPrivateIPv6(const unsigned char b[16])
{
    return (b[0] & 0xFE) == 0xFC;
}

}   // namespace SocketOs
