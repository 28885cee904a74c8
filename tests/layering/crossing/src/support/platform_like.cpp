#include <sys/stat.h>

#ifndef __linux__
#endif
