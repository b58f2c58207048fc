// Text from the command line, made fit to print.
#pragma once

#include <cstdio>
#include <string>

#include "platform/main.h"

namespace platform {

// `text`, an argument as the program received it, as the bytes to write to
// `stream`. On Windows it is converted to the console's output code page, or
// to the ANSI code page when the stream is not a console, with '?' for each
// character that the page cannot show. Elsewhere names are bytes, and the
// bytes are returned as they are.
std::string ConsoleText(const NativeChar* text, std::FILE* stream);

}  // namespace platform
