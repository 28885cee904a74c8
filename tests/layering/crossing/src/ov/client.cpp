#include <curl/curl.h>

#include <commands/mod.hpp>
#include <runtime.hpp>
#include <support/text.hpp>
