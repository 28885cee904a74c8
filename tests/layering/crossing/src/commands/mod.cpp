#include <curl/curl.h>
#include <idn2.h>

#include <ov/client.hpp>
#include <runtime.hpp>
#include "support/text.hpp"
