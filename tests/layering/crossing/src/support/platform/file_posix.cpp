#include <sys/stat.h>
#include <unistd.h>

#include <support/text.hpp>
