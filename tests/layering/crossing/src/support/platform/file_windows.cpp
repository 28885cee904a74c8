#include <windows.h>

#ifdef _WIN32
#endif
