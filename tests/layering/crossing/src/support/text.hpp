#pragma once

#include <idn2.h>
#include <unistd.h>

#include <string>
