#pragma once

// inet_pton and the address families, from wherever the platform keeps them.
#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif
