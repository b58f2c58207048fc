// The catalog: every entry in both languages, the language each
// environment names, and the places filled.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "messages/catalog.h"
#include "messages/identity_words.h"
#include "messages/page_words.h"

namespace messages {
namespace {

// The places {1}..{9} that a form uses.
std::set<char> Places(std::string_view words) {
  std::set<char> places;
  for (size_t at = words.find('{'); at != std::string_view::npos; at = words.find('{', at + 1)) {
    if (at + 2 < words.size() && words[at + 2] == '}') places.insert(words[at + 1]);
  }
  return places;
}

// ASCII, but for the multiplication sign, which every code page writes as
// an x at worst.
bool IsAscii(std::string_view words) {
  for (size_t i = 0; i < words.size(); ++i) {
    if (words.substr(i, 2) == "\u00D7") {
      ++i;
    } else if (static_cast<unsigned char>(words[i]) >= 0x80) {
      return false;
    }
  }
  return true;
}

TEST(Catalog, EveryEntryInBothLanguages) {
  size_t index = 0;
  for (const Entry& entry : Entries()) {
    SCOPED_TRACE(entry.english);
    EXPECT_EQ(static_cast<size_t>(entry.id), index++) << "the entries follow the order of Id";
    ASSERT_NE(entry.english, nullptr);
    ASSERT_NE(entry.japanese, nullptr);
    EXPECT_FALSE(std::string_view(entry.english).empty());
    EXPECT_FALSE(std::string_view(entry.japanese).empty());
    EXPECT_TRUE(IsAscii(entry.english));
    // The Japanese form fills no place beyond the values that callers give
    // the English one: a count or a list that English spells with its noun
    // ("1 byte", "images 1 and 3") may stand alone in Japanese, in a place
    // or two more.
    const std::set<char> english = Places(entry.english);
    const std::set<char> japanese = Places(entry.japanese);
    const char most = english.empty() ? '0' : *english.rbegin();
    if (!japanese.empty()) {
      EXPECT_LE(*japanese.rbegin(), most + 2) << entry.japanese;
    }
  }
}

TEST(Catalog, TheLanguageTheEnvironmentNames) {
  struct Case {
    const char *lcAll, *lcMessages, *lang;
    Language language;
  };
  const Case cases[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", Language::kJapanese},
      {nullptr, nullptr, "ja", Language::kJapanese},
      {nullptr, nullptr, "ja_JP.eucJP", Language::kJapanese},
      {nullptr, "ja_JP.UTF-8", "C.UTF-8", Language::kJapanese},
      {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", Language::kEnglish},  // LC_ALL rules
      {"", "", "ja_JP.UTF-8", Language::kJapanese},             // empty counts as unset
      {nullptr, nullptr, "C.UTF-8", Language::kEnglish},
      {nullptr, nullptr, "jam", Language::kEnglish},
      {nullptr, nullptr, nullptr, Language::kEnglish},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FromLocale(c.lcAll, c.lcMessages, c.lang), c.language)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
  EXPECT_EQ(FromTag("ja"), Language::kJapanese);
  EXPECT_EQ(FromTag("ja-JP"), Language::kJapanese);
  EXPECT_EQ(FromTag("en-US"), Language::kEnglish);
  EXPECT_EQ(FromTag("jv"), Language::kEnglish);
}

TEST(Catalog, PlacesFilled) {
  Use(Language::kEnglish);
  EXPECT_EQ(Words(Id::kSameDisk, {"a.d88", "b.d88"}), "a.d88 and b.d88 are the same disk");
  EXPECT_EQ(Words(Id::kStrayTooFew, {"a.d88", "1 byte", "1"}),
            "warning: a.d88: 1 byte after its last image skipped: too few for an image");
  Use(Language::kJapanese);
  // 「a.d88 と b.d88 は同じディスクです」
  EXPECT_EQ(Words(Id::kSameDisk, {"a.d88", "b.d88"}),
            "a.d88 \xE3\x81\xA8 b.d88 \xE3\x81\xAF\xE5\x90\x8C\xE3\x81\x98\xE3\x83\x87\xE3\x82\xA3"
            "\xE3\x82\xB9\xE3\x82\xAF\xE3\x81\xA7\xE3\x81\x99");
  Use(Language::kEnglish);
}

// Whatever an identity can say a file is, Japanese has words for; and the
// words come in the language of the messages.
TEST(IdentityWords, EveryKindOfFileInBothLanguages) {
  for (std::string_view what : d88::KnownWhats()) {
    bool found = false;
    for (const WhatWords& words : Whats()) found = found || what == words.english;
    EXPECT_TRUE(found) << "no Japanese for " << what;
  }
  d88::Identity png;
  png.kind = d88::Kind::kFile;
  png.what = "a PNG image";
  d88::Identity zeros;
  zeros.kind = d88::Kind::kZeros;
  zeros.size = 4096;
  Use(Language::kEnglish);
  EXPECT_EQ(IdentityWords(png), d88::Words(png));
  EXPECT_EQ(IdentityWords(zeros), "it is 4,096 bytes, all zero: no disk");
  Use(Language::kJapanese);
  EXPECT_EQ(IdentityWords(png),
            "PNG \xE7\x94\xBB\xE5\x83\x8F\xE3\x81\xA7\xE3\x81\x99");  // PNG 画像です
  EXPECT_EQ(IdentityWords(zeros).substr(0, 6), "4,096 ");
  Use(Language::kEnglish);
}

// What format a file is, and why it cannot be read, from facts: each
// number in its place in either language.
TEST(IdentityWords, FormatsAndDamageFromFacts) {
  d88::FormatRead read;
  read.format = d88::Format::kImd;
  read.what = "an IMD disk image";
  read.notes.cutShortIn = 5;
  read.notes.leftOut = 2;
  read.damage = {d88::Damage::kGeometry, {90, 3, 9, 512}};
  Use(Language::kEnglish);
  EXPECT_EQ(FormatWords(read),
            "IMD image, cut short in track 5, 2 tracks left out (past the 164 of a D88 image, or "
            "a track given twice)");
  EXPECT_EQ(UnreadableWords(read),
            "is an IMD disk image that cannot be read: its geometry (90 cylinders, 3 heads, 9 "
            "sectors of 512 bytes) is none a floppy disk has");
  Use(Language::kJapanese);
  // IMD のディスクイメージですが、読めません: ジオメトリ (90 シリンダ、3 ヘッド、512 バイトの
  // セクタ 9 個) がフロッピーディスクにありえない
  const std::string words = UnreadableWords(read);
  EXPECT_EQ(words.substr(0, 4), "IMD ");
  EXPECT_NE(words.find("(90 "), std::string::npos) << words;
  EXPECT_LT(words.find("512 "), words.find(" 9 ")) << words;
  Use(Language::kEnglish);
}

// The page's words: both forms of each, the same places, and every key the
// page's sources name (t('key'), tn('key', ...), chained('key', ...),
// data-words="key") in the catalog, and the other way round.
TEST(PageWords, EveryKeyInBothLanguagesAndUsed) {
  std::map<std::string, const PageWord*> words;
  for (const PageWord& word : PageWords()) {
    SCOPED_TRACE(word.key);
    EXPECT_TRUE(words.emplace(word.key, &word).second) << "given twice";
    EXPECT_FALSE(std::string_view(word.english).empty());
    EXPECT_FALSE(std::string_view(word.japanese).empty());
    if (std::string_view(word.key) != "lang") {
      EXPECT_EQ(Places(word.english), Places(word.japanese)) << word.japanese;
    }
  }
  std::set<std::string> used;
  const std::regex call(R"(\b(?:tn?|chained)\(\s*'([a-z.]+)')"), marked(R"(data-words="([a-z.]+))");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(D88_WEB_SOURCES)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().parent_path().filename() == "tests" ||
        !(name.ends_with(".js") || name.ends_with(".html"))) {
      continue;
    }
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (const std::regex* pattern : {&call, &marked}) {
      for (std::sregex_iterator it(source.begin(), source.end(), *pattern), end; it != end; ++it) {
        used.insert((*it)[1]);
        EXPECT_TRUE(words.contains((*it)[1])) << name << " names " << (*it)[1];
      }
    }
  }
  for (const auto& [key, word] : words) {
    const bool countForm = key.ends_with(".one") && words.contains(key.substr(0, key.size() - 4));
    EXPECT_TRUE(used.contains(key) || countForm) << key << " is in the catalog but not in the page";
  }
}

}  // namespace
}  // namespace messages
