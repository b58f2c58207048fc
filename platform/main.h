// The programs' entry point. Each program defines ProgramMain; main.cc calls
// it from main, or on Windows from wmain, so that the arguments arrive as
// UTF-16 and a file name with characters outside the system's code page
// reaches the program intact.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

#if defined(_WIN32)
using NativeChar = wchar_t;
inline constexpr bool kWindows = true;
#else
using NativeChar = char;
inline constexpr bool kWindows = false;
#endif
using NativeString = std::basic_string<NativeChar>;

// True when the argument is the ASCII text `word`.
bool IsArgument(const NativeChar* arg, const char* word);

// True for --help and -h, and on Windows also /?.
bool IsHelpOption(const NativeChar* arg);

// A decimal image index of at most four digits, or -1 when `text` is not one.
int32_t ParseIndex(const NativeChar* text);

// Options every program takes, wherever they stand before a "--": --utf8.
// Acts on them, takes them out of argv and gives the new argc.
int TakeCommonOptions(int argc, NativeChar** argv);

}  // namespace platform

int ProgramMain(int argc, platform::NativeChar** argv);
