#include "messages/catalog.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace messages {

namespace {

#include "messages/catalog_table.inc"

static_assert(std::size(table::kMessages) == static_cast<size_t>(Id::kCount),
              "a message for each Id, in order");

int chosen = -1;  // a Language, or -1 before the first call

// The language whose code begins `name` ("ja" of "ja_JP.UTF-8" or of
// "ja-JP", up to `stops`); English where the catalog holds none.
Language Named(std::string_view name, std::string_view stops) {
  const std::string_view code = name.substr(0, std::min(name.find_first_of(stops), name.size()));
  for (int i = 0; i < kLanguageCount; ++i) {
    if (code == table::kCodes[i]) return static_cast<Language>(i);
  }
  return Language::kEnglish;
}

Language FromEnvironment() {
#if defined(_WIN32)
  // The user's language for Windows' own words; a console of code page 932
  // speaks Japanese.
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name,
                       LOCALE_NAME_MAX_LENGTH, 0) > 0) {
    std::string tag;
    for (const wchar_t* ch = name; *ch != 0 && *ch < 0x80; ++ch) tag += static_cast<char>(*ch);
    if (const Language language = FromTag(tag); language != Language::kEnglish) return language;
  }
  if (GetConsoleOutputCP() == 932) return FromTag("ja");
  return Language::kEnglish;
#else
  return FromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
#endif
}

}  // namespace

Language FromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value == nullptr || *value == '\0') continue;
    return Named(value, "_.@");
  }
  return Language::kEnglish;
}

Language FromTag(std::string_view tag) { return Named(tag, "-_"); }

Language Current() {
  if (chosen < 0) chosen = static_cast<int>(FromEnvironment());
  return static_cast<Language>(chosen);
}

void Use(Language language) { chosen = static_cast<int>(language); }

std::string_view ContextOf(Id id) { return table::kMessages[static_cast<size_t>(id)].context; }

bool Counts(Id id) { return table::kMessages[static_cast<size_t>(id)].forms[0][1] != nullptr; }

std::string_view Form(Id id, Language language, int64_t count) {
  const auto& forms =
      table::kMessages[static_cast<size_t>(id)].forms[static_cast<size_t>(language)];
  const bool other = table::kRules[static_cast<size_t>(language)] == 1 && count != 1;
  return other && forms[1] != nullptr ? forms[1] : forms[0];
}

// Appends `words` to `text`, each {n} filled with args[n - 1].
// Whether UTF-8 text begins (or ends) with a character of a wide script:
// one that Japanese sets with no space against another.
bool WideFirst(std::string_view text) {
  return !text.empty() && static_cast<unsigned char>(text.front()) >= 0xE3;
}
bool WideLast(std::string_view text) {
  size_t at = text.size();
  while (at > 0 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80) --at;
  return at > 0 && static_cast<unsigned char>(text[at - 1]) >= 0xE3;
}

// Appends `words` to `text`, each {n} filled with args[n - 1]. A space of
// the words beside a place is dropped where words filled in meet a wide
// character across it: "{2} を" with "D88 ファイル" is "D88 ファイルを", as
// Japanese is set, while "{1} を" with a file name keeps its space.
platform::Text& Fill(platform::Text& text, std::string_view words,
                     std::initializer_list<Arg> args) {
  size_t done = 0;
  bool joinNext = false;  // the last place's words end wide: a space and a wide character join it
  for (size_t at = words.find('{'); at != std::string_view::npos; at = words.find('{', at + 1)) {
    if (at + 2 >= words.size() || words[at + 2] != '}' || words[at + 1] < '1' ||
        words[at + 1] > '9') {
      continue;
    }
    std::string_view before = words.substr(done, at - done);
    if (joinNext && before.size() > 1 && before[0] == ' ' && WideFirst(before.substr(1))) {
      before.remove_prefix(1);
    }
    done = at + 3;
    const auto index = static_cast<size_t>(words[at + 1] - '1');
    const Arg* arg = index < args.size() ? &args.begin()[index] : nullptr;
    const bool plain = arg != nullptr && arg->pieces_ == nullptr && !arg->isPath_;
    if (plain && before.size() > 1 && before.back() == ' ' && WideFirst(arg->text_) &&
        WideLast(before.substr(0, before.size() - 1))) {
      before.remove_suffix(1);
    }
    text << platform::Utf8Text{before};
    joinNext = plain && WideLast(arg->text_);
    if (arg == nullptr) continue;
    if (arg->pieces_ != nullptr) {
      text << *arg->pieces_;
    } else if (arg->isPath_) {
      text << arg->path_;
    } else {
      text << platform::Utf8Text{arg->text_};
    }
  }
  std::string_view rest = words.substr(done);
  if (joinNext && rest.size() > 1 && rest[0] == ' ' && WideFirst(rest.substr(1))) {
    rest.remove_prefix(1);
  }
  return text << platform::Utf8Text{rest};
}

platform::Text& Put(platform::Text& text, Id id, std::initializer_list<Arg> args) {
  return Fill(text, Form(id, Current()), args);
}

platform::Text& Put(platform::Text& text, Id id, int64_t count, std::initializer_list<Arg> args) {
  return Fill(text, Form(id, Current(), count), args);
}

std::string Words(Id id, std::initializer_list<Arg> args) {
  platform::Text text(platform::Encoding::kUtf8);
  return Put(text, id, args).Utf8();
}

std::string Words(Id id, int64_t count, std::initializer_list<Arg> args) {
  platform::Text text(platform::Encoding::kUtf8);
  return Put(text, id, count, args).Utf8();
}

std::string ErrorWords(int error) {
  switch (error) {
    case ENOENT:
      return Words(Id::kErrorNoEntry);
    case EACCES:
      return Words(Id::kErrorAccess);
    case EPERM:
      return Words(Id::kErrorPermission);
    case ENOSPC:
      return Words(Id::kErrorNoSpace);
    case EROFS:
      return Words(Id::kErrorReadOnly);
    case EISDIR:
      return Words(Id::kErrorIsFolder);
    case ENOTDIR:
      return Words(Id::kErrorNotFolder);
    case EEXIST:
      return Words(Id::kErrorExists);
    case EBUSY:
      return Words(Id::kErrorBusy);
    case EIO:
      return Words(Id::kErrorInputOutput);
    case EFBIG:
      return Words(Id::kErrorTooLarge);
    case ENAMETOOLONG:
      return Words(Id::kErrorNameTooLong);
    case ELOOP:
      return Words(Id::kErrorLinks);
    default:
      return Words(Id::kErrorOther, {std::to_string(error), std::strerror(error)});
  }
}

std::string VersionWords(std::string_view program) {
  return std::string(program) + " " + D88CUT_VERSION + "\n" + Words(Id::kVersionLicence) + "\n";
}

std::vector<std::pair<std::string, std::string_view>> PageWords(Language language) {
  const auto index = static_cast<size_t>(language);
  std::vector<std::pair<std::string, std::string_view>> words;
  for (const table::Message& word : table::kPage) {
    const auto& forms = word.forms[index];
    if (table::kRules[index] == 1 && forms[1] != nullptr) {
      words.emplace_back(word.context, forms[1]);
      words.emplace_back(std::string(word.context) + ".one", forms[0]);
    } else {
      words.emplace_back(word.context, forms[0]);
    }
  }
  return words;
}

std::string Count(int64_t count, Id id) { return Words(id, count, {std::to_string(count)}); }

namespace {

// `words` joined by the language's separator, the last by `last` ("and",
// "or").
std::string Joined(const std::vector<std::string>& words, Id last) {
  if (words.size() < 2) return words.empty() ? std::string() : words[0];
  std::string text;
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    text += (i > 0 ? Words(Id::kListSeparator) : "") + words[i];
  }
  return Words(last, {text, words.back()});
}

}  // namespace

std::string Listed(const std::vector<std::string>& words) { return Joined(words, Id::kAnd); }

std::string Alternatives(const std::vector<std::string>& words) {
  return Joined(words, Id::kWordsOr);
}

}  // namespace messages
