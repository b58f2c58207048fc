// The words of every message of the programs and of the page, in each
// language, in one place: messages/d88cut.pot holds the English, each
// LANGUAGE.po beside it a language, and the build makes the table of them
// (messages/make_catalog.cc), with the Id of each message and the Language
// of each file (messages/catalog_data.h). Each message is a sentence with
// places {1} to {9} for what it is about; the program's name before it
// ("orvencut: ") and the fixed lines that scripts read ("NAME is created.")
// are not here.
//
// The language is the user's: where the environment names one that the
// catalog holds (on Windows the user's UI language, or code page 932 on the
// console; elsewhere the first of LC_ALL, LC_MESSAGES and LANG that is set;
// in the page the browser's language), that one; English otherwise.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "messages/catalog_data.h"
#include "platform/console.h"

namespace messages {

// The language of this run's messages, as the environment names it,
// decided at the first call unless Use() chose it before.
Language Current();
void Use(Language language);

// The language that the first of the three that is set and not empty
// names ("ja", "ja_JP.UTF-8"), where the catalog holds it; English
// otherwise.
Language FromLocale(const char* lcAll, const char* lcMessages, const char* lang);
// The same for a browser's language tag ("ja", "ja-JP").
Language FromTag(std::string_view tag);

// What the PO files name message `id` by (CannotOpen).
std::string_view ContextOf(Id id);
// The words of message `id` in `language`, for a count of `count` where
// the message has one: its one form, or the form its language takes for
// that count.
std::string_view Form(Id id, Language language, int64_t count = 1);
// Whether message `id` is worded by a count.
bool Counts(Id id);

// What fills a place: text in UTF-8, a path, or a Text of pieces made
// apart (a disk name in the cutters' Shift_JIS among them).
class Arg {
 public:
  Arg(std::string_view utf8) : text_(utf8) {}               // NOLINT: any text
  Arg(const std::string& utf8) : text_(utf8) {}             // NOLINT
  Arg(const char* utf8) : text_(utf8) {}                    // NOLINT
  Arg(platform::Path path) : path_(path), isPath_(true) {}  // NOLINT
  // Pieces made apart, in the encoding of the Text they go into.
  Arg(const platform::Text& text) : pieces_(&text) {}  // NOLINT

 private:
  friend platform::Text& Fill(platform::Text&, std::string_view, std::initializer_list<Arg>);
  std::string_view text_;
  platform::Path path_{nullptr};
  const platform::Text* pieces_ = nullptr;
  bool isPath_ = false;
};

// Appends message `id` in the current language to `text`, each {n} filled
// with args[n - 1].
platform::Text& Put(platform::Text& text, Id id, std::initializer_list<Arg> args = {});

// The same as UTF-8, for words kept in a report (the page shows them).
std::string Words(Id id, std::initializer_list<Arg> args = {});

// What the system says of error `error` (an errno value), in the user's
// language: the common ones in the catalog's words, any other in the
// system's own after the catalog's lead.
std::string ErrorWords(int error);

// What --version says: "orvencut 2.0.0", then the licence, a line each.
std::string VersionWords(std::string_view program);

// The same for a message worded by a count, in the form its language
// takes for `count`.
platform::Text& Put(platform::Text& text, Id id, int64_t count, std::initializer_list<Arg> args);
std::string Words(Id id, int64_t count, std::initializer_list<Arg> args);

// A message worded by a count, the count in place {1}: "1 track", "2
// tracks".
std::string Count(int64_t count, Id id);

// The page's words in `language`, each under its key; a word that counts
// where the language counts as English does, its form for other counts
// under KEY and its form for 1 under KEY.one.
std::vector<std::pair<std::string, std::string_view>> PageWords(Language language);

// "1", "1 and 3", "1, 2 and 3" (in Japanese "1、2 と 3").
std::string Listed(const std::vector<std::string>& words);
// "A", "A or B", "A, B or C".
std::string Alternatives(const std::vector<std::string>& words);

}  // namespace messages
