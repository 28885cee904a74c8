#include <commands/mod.hpp>
#include <support/text.hpp>
