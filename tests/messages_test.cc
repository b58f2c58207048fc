// The catalog: made from the PO files, word for word; every message in
// every language and used by the code; the language each environment
// names; the places filled and the forms that counts take.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "messages/catalog.h"
#include "messages/identity_words.h"
#include "messages/numbers.h"
#include "messages/po.h"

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

// The source's text.
std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

po::File ReadPo(const std::filesystem::path& path) {
  po::File file;
  std::string error;
  EXPECT_TRUE(po::Parse(Read(path), file, error)) << path << ": " << error;
  return file;
}

// The table the programs are built with says, message for message and
// form for form, what the PO files say: d88cut.pot the English, each
// LANGUAGE.po its language.
TEST(Catalog, TheTableIsThePoFiles) {
  const std::filesystem::path folder = D88_MESSAGE_SOURCES;
  const po::File english = ReadPo(folder / "d88cut.pot");
  std::vector<po::File> languages(kLanguageCount);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".po") continue;
    po::File file = ReadPo(entry.path());
    const Language language = FromTag(file.Field("Language"));
    ASSERT_NE(language, Language::kEnglish) << entry.path() << " is in no Language of the table";
    languages[static_cast<size_t>(language)] = std::move(file);
  }
  size_t id = 0;
  std::map<std::string, std::string_view> page;
  for (int i = 0; i < kLanguageCount; ++i) {
    for (const auto& [key, words] : PageWords(static_cast<Language>(i))) {
      page[std::to_string(i) + ":" + key] = words;
    }
  }
  for (const po::Entry& entry : english.entries) {
    SCOPED_TRACE(entry.context);
    const bool isPage = entry.context.starts_with("page:");
    const std::string key = isPage ? entry.context.substr(5) : "";
    if (!isPage) {
      ASSERT_LT(id, static_cast<size_t>(Id::kCount)) << "a message beyond the table's";
      EXPECT_EQ(ContextOf(static_cast<Id>(id)), entry.context) << "the Ids follow the file";
    }
    for (int i = 0; i < kLanguageCount; ++i) {
      const auto language = static_cast<Language>(i);
      // English's forms are the msgid and the msgid_plural; another
      // language's, its msgstrs.
      std::vector<std::string> forms = {entry.id};
      if (!entry.idPlural.empty()) forms.push_back(entry.idPlural);
      if (i > 0) {
        const auto& entries = languages[static_cast<size_t>(i)].entries;
        const auto it = std::find_if(entries.begin(), entries.end(), [&entry](const po::Entry& e) {
          return e.context == entry.context;
        });
        ASSERT_NE(it, entries.end()) << "language " << i;
        forms = it->strings;
      }
      if (isPage) {
        const bool counts = forms.size() == 2;
        EXPECT_EQ(page[std::to_string(i) + ":" + key], forms[counts ? 1 : 0]);
        if (counts) {
          EXPECT_EQ(page[std::to_string(i) + ":" + key + ".one"], forms[0]);
        }
      } else {
        EXPECT_EQ(Form(static_cast<Id>(id), language, 1), forms[0]) << "language " << i;
        if (forms.size() == 2) {
          EXPECT_EQ(Form(static_cast<Id>(id), language, 2), forms[1]) << "language " << i;
        }
      }
    }
    if (!isPage) ++id;
  }
  EXPECT_EQ(id, static_cast<size_t>(Id::kCount));
}

// Every message is used by the programs' code, which names it by its Id (a
// message the code names that the catalog lacks does not build); its
// English is ASCII, the multiplication sign aside.
TEST(Catalog, EveryMessageUsed) {
  std::string code;
  for (const char* folder :
       {"diskimage", "cli", "extract", "info", "convert", "messages", "platform", "web"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::filesystem::path(D88_MESSAGE_SOURCES).parent_path() / folder)) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".cc") || name.ends_with(".h")) code += Read(entry.path());
    }
  }
  const std::regex named(R"(\bId::k(\w+)\b)");
  std::set<std::string> used;
  for (std::sregex_iterator it(code.begin(), code.end(), named), end; it != end; ++it) {
    used.insert((*it)[1]);
  }
  // A program's description, which its Windows version resource holds in
  // every language, is named where the build makes the program.
  std::string builds;
  for (const char* folder : {"extract", "info", "convert"}) {
    builds +=
        Read(std::filesystem::path(D88_MESSAGE_SOURCES).parent_path() / folder / "CMakeLists.txt");
  }
  const std::regex described(R"(d88_program\(\w+ \S+ (FileDescription\w+))");
  for (std::sregex_iterator it(builds.begin(), builds.end(), described), end; it != end; ++it) {
    used.insert((*it)[1]);
  }
  for (size_t id = 0; id < static_cast<size_t>(Id::kCount); ++id) {
    const std::string context(ContextOf(static_cast<Id>(id)));
    EXPECT_TRUE(used.contains(context)) << context << " is in the catalog, but no code uses it";
    EXPECT_TRUE(IsAscii(Form(static_cast<Id>(id), Language::kEnglish))) << context;
  }
}

// A message worded by a count takes the form its language gives that count.
TEST(Catalog, CountsTakeTheirForms) {
  Use(Language::kEnglish);
  EXPECT_EQ(Count(1, Id::kLsTrackCount), "1 track");
  EXPECT_EQ(Count(2, Id::kLsTrackCount), "2 tracks");
  EXPECT_EQ(Count(0, Id::kLsTrackCount), "0 tracks");
  Use(Language::kJapanese);
  const std::string one = Count(1, Id::kLsTrackCount);
  const std::string two = Count(2, Id::kLsTrackCount);
  EXPECT_EQ(one.substr(1), two.substr(1)) << "one form for every count";
  Use(Language::kEnglish);
  EXPECT_TRUE(Counts(Id::kLsTrackCount));
  EXPECT_FALSE(Counts(Id::kCannotOpen));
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
  EXPECT_EQ(Words(Id::kStrayTooFew, 1, {"a.d88", "1"}),
            "warning: a.d88: 1 byte after its last image skipped: too few for an image");
  EXPECT_EQ(Words(Id::kStrayTooFew, 12, {"a.d88", "12"}),
            "warning: a.d88: 12 bytes after its last image skipped: too few for an image");
  Use(Language::kJapanese);
  // 「a.d88 と b.d88 は同じディスクです」
  EXPECT_EQ(Words(Id::kSameDisk, {"a.d88", "b.d88"}),
            "a.d88 \xE3\x81\xA8 b.d88 \xE3\x81\xAF\xE5\x90\x8C\xE3\x81\x98\xE3\x83\x87\xE3\x82\xA3"
            "\xE3\x82\xB9\xE3\x82\xAF\xE3\x81\xA7\xE3\x81\x99");
  Use(Language::kEnglish);
}

// Whatever an identity can say a file is, every language has its own words
// for; and the words come in the language of the messages.
TEST(IdentityWords, EveryKindOfFileInEveryLanguage) {
  for (int i = 0; i < kLanguageCount; ++i) {
    Use(static_cast<Language>(i));
    std::set<std::string> said;
    for (int what = 1; what < static_cast<int>(d88::What::kCount); ++what) {
      const std::string words = WhatWords(static_cast<d88::What>(what));
      EXPECT_FALSE(words.empty()) << "language " << i << ", what " << what;
      EXPECT_TRUE(said.insert(words).second) << words << " is said of two kinds";
    }
  }
  d88::Identity png;
  png.kind = d88::Kind::kFile;
  png.what = d88::What::kPng;
  d88::Identity zeros;
  zeros.kind = d88::Kind::kZeros;
  zeros.size = 4096;
  d88::Identity header;
  header.fields = d88::kFieldName | d88::kFieldProtect | d88::kFieldMedia;
  header.protectByte = 0x55;
  header.mediaByte = 0x4E;
  Use(Language::kEnglish);
  EXPECT_EQ(IdentityWords(png), "it is a PNG image");
  EXPECT_EQ(IdentityWords(zeros), "it is 4,096 bytes, all zero: no disk");
  EXPECT_EQ(IdentityWords(header),
            "its disk name, write-protect byte 0x55 and media byte 0x4E make no sense for a D88 "
            "image");
  Use(Language::kJapanese);
  EXPECT_EQ(IdentityWords(png),
            "PNG \xE7\x94\xBB\xE5\x83\x8F\xE3\x81\xA7\xE3\x81\x99");  // PNG 画像です
  EXPECT_EQ(IdentityWords(zeros).substr(0, 6), "4,096 ");
  // 「ディスク名、ライトプロテクトバイト 0x55 とメディアバイト 0x4E が…」: no English word.
  const std::string words = IdentityWords(header);
  EXPECT_EQ(words.find("disk name"), std::string::npos) << words;
  EXPECT_NE(words.find("0x55"), std::string::npos) << words;
  Use(Language::kEnglish);
}

// What format a file is, and why it cannot be read, from facts: each
// number in its place in either language.
TEST(IdentityWords, FormatsAndDamageFromFacts) {
  d88::FormatRead read;
  read.what = d88::What::kImd;
  read.notes.cutShortIn = 5;
  read.notes.leftOut = 2;
  read.damage = {d88::Damage::kGeometry, {90, 3, 9, 512}};
  Use(Language::kEnglish);
  // Where the file ends early is said as its image's condition, not here.
  EXPECT_EQ(FormatWords(read),
            "IMD image, 2 tracks left out (past the 164 of a D88 image, or a track given twice)");
  EXPECT_EQ(NotesWords(read.notes.DamageOnly()), "cut short in track 5");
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
  std::map<std::string, std::string_view> words;
  std::map<std::string, std::string_view> japanese;
  for (const auto& [key, word] : PageWords(Language::kEnglish)) words.emplace(key, word);
  for (const auto& [key, word] : PageWords(Language::kJapanese)) japanese.emplace(key, word);
  for (const auto& [key, word] : words) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(word.empty());
    const std::string counted = key.ends_with(".one") ? key.substr(0, key.size() - 4) : key;
    ASSERT_TRUE(japanese.contains(counted));
    if (key != "lang") {
      EXPECT_EQ(Places(word), Places(japanese[counted])) << japanese[counted];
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

TEST(ThousandsTest, GroupsDigits) {
  EXPECT_EQ(Thousands(0), "0");
  EXPECT_EQ(Thousands(999), "999");
  EXPECT_EQ(Thousands(1000), "1,000");
  EXPECT_EQ(Thousands(1261568), "1,261,568");
  EXPECT_EQ(Thousands(-1234567), "-1,234,567");
}

}  // namespace
}  // namespace messages
