#include "platform/console.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

namespace platform {

#if defined(_WIN32)

namespace {

// One '?' for each character outside ASCII, for a page that the system
// cannot convert to.
std::string AsciiOnly(const wchar_t* text) {
  std::string out;
  for (const wchar_t* p = text; *p != L'\0'; ++p) {
    if (*p >= 0xDC00 && *p <= 0xDFFF) continue;  // the second half of a pair
    out += *p < 0x80 ? static_cast<char>(*p) : '?';
  }
  return out;
}

std::string Convert(const wchar_t* text, UINT page, DWORD flags, const char* replacement) {
  const int size = WideCharToMultiByte(page, flags, text, -1, nullptr, 0, replacement, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(page, flags, text, -1, out.data(), size, replacement, nullptr) != size) {
    return {};
  }
  out.pop_back();  // the converted NUL
  return out;
}

}  // namespace

std::string ConsoleText(const wchar_t* text, std::FILE* stream) {
  if (*text == L'\0') return {};
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  const UINT page = GetConsoleMode(handle, &mode) ? GetConsoleOutputCP() : GetACP();
  // No best fit: a character the page lacks becomes '?', never a look-alike
  // that names another file. UTF-8 shows everything and takes no flags.
  std::string out = page == CP_UTF8 ? Convert(text, page, 0, nullptr)
                                    : Convert(text, page, WC_NO_BEST_FIT_CHARS, "?");
  if (out.empty()) out = Convert(text, page, 0, nullptr);  // pages that refuse the flags
  if (out.empty()) out = AsciiOnly(text);
  return out;
}

#else

std::string ConsoleText(const char* text, std::FILE*) { return text; }

#endif

}  // namespace platform
