// Writes the catalog that every program and the page are built with, from
// the PO files: messages/d88cut.pot, whose msgids are the English words and
// whose msgctxts name the messages, and one LANGUAGE.po for each other
// language. It writes a header, with the Id of each message and the
// Language of each file, and the table of their words, which catalog.cc
// includes; and the words of the programs' Windows version resources
// (cmake/version.rc.in), its messages named FileDescription...
// in every language. The build runs it; nothing it writes is checked in.
//
//   make_catalog HEADER TABLE VERSION_WORDS d88cut.pot [LANGUAGE.po...]
//
// A message of the programs is named by its msgctxt (CannotOpen is
// Id::kCannotOpen); a word of the page by "page:" and its key. A language
// must translate every message, keep every place ({1} to {9}) of the
// English but those English needs for its grammar alone, and say how it
// counts: "Plural-Forms: nplurals=1; plural=0;" (one form, as Japanese) or
// "nplurals=2; plural=(n != 1);" (as English).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "messages/po.h"

namespace {

struct Language {
  std::string code;  // "ja"
  std::string name;  // "Japanese", from Language-Team
  int rule = 1;      // 0: one form for every count; 1: one for 1, another for the rest
  std::map<std::string, const messages::po::Entry*> byContext;
  messages::po::File file;
};

bool Read(const char* path, messages::po::File& file) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  if (!in || !messages::po::Parse(text.str(), file, error)) {
    std::fprintf(stderr, "make_catalog: %s: %s\n", path, in ? error.c_str() : "cannot be read");
    return false;
  }
  return true;
}

// The places {1} to {9} that words fill.
std::set<char> Places(const std::string& words) {
  std::set<char> places;
  for (size_t at = words.find('{'); at != std::string::npos; at = words.find('{', at + 1)) {
    if (at + 2 < words.size() && words[at + 2] == '}' && words[at + 1] >= '1' &&
        words[at + 1] <= '9') {
      places.insert(words[at + 1]);
    }
  }
  return places;
}

// Words as a C++ raw string literal.
bool Literal(const std::string& words, std::string& out) {
  if (words.find(")d88\"") != std::string::npos) return false;
  out += "R\"d88(" + words + ")d88\"";
  return true;
}

// "Japanese" -> "kJapanese".
std::string EnumName(const std::string& name) {
  std::string out = "k";
  for (char ch : name) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
      out += ch;
    }
  }
  return out;
}

// The Windows languages of the catalog's languages, by code: a version
// resource names its blocks by them.
struct WindowsLanguage {
  const char* code;
  int id;  // a LANGID
};
constexpr WindowsLanguage kWindowsLanguages[] = {{"ja", 0x0411}};

// Words as a resource script's string: a quote doubled, a backslash
// escaped.
std::string RcText(const std::string& words) {
  std::string out;
  for (const char ch : words) {
    if (ch == '"') out += '"';
    if (ch == '\\') out += '\\';
    out += ch;
  }
  return out;
}

bool Write(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "make_catalog: %s cannot be written\n", path);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: make_catalog HEADER TABLE VERSION_WORDS d88cut.pot [LANGUAGE.po...]\n");
    return 2;
  }
  const char* pot = argv[4];
  messages::po::File english;
  if (!Read(pot, english)) return 1;
  std::vector<Language> languages(static_cast<size_t>(argc - 5));
  bool sound = true;
  const auto fail = [&sound](const std::string& where, const std::string& why) {
    std::fprintf(stderr, "make_catalog: %s: %s\n", where.c_str(), why.c_str());
    sound = false;
  };
  std::set<std::string> contexts;
  for (const messages::po::Entry& entry : english.entries) {
    if (entry.context.empty()) fail(pot, "the message \"" + entry.id + "\" has no msgctxt");
    if (!contexts.insert(entry.context).second) fail(pot, entry.context + " is there twice");
  }
  for (size_t i = 0; i < languages.size(); ++i) {
    Language& language = languages[i];
    const std::string path = argv[5 + i];
    if (!Read(path.c_str(), language.file)) return 1;
    language.code = language.file.Field("Language");
    language.name = language.file.Field("Language-Team");
    const std::string forms = language.file.Field("Plural-Forms");
    if (forms == "nplurals=1; plural=0;") {
      language.rule = 0;
    } else if (forms == "nplurals=2; plural=(n != 1);") {
      language.rule = 1;
    } else {
      fail(path, "Plural-Forms \"" + forms + "\" is none that the catalog counts by");
    }
    if (language.code.empty() || language.name.empty()) {
      fail(path, "its header names no Language and no Language-Team");
    }
    for (const messages::po::Entry& entry : language.file.entries) {
      language.byContext[entry.context] = &entry;
      if (!contexts.contains(entry.context)) {
        fail(path, entry.context + " is not in " + std::string(pot));
      }
    }
    for (const messages::po::Entry& entry : english.entries) {
      const auto it = language.byContext.find(entry.context);
      const std::string where = path + ": " + entry.context;
      if (it == language.byContext.end()) {
        fail(where, "not translated");
        continue;
      }
      const messages::po::Entry& translated = *it->second;
      if (translated.id != entry.id || translated.idPlural != entry.idPlural) {
        fail(where, "its English is not the template's (msgmerge brings it up to date)");
      }
      const size_t wanted = entry.idPlural.empty() ? 1 : (language.rule == 0 ? 1 : 2);
      if (translated.fuzzy || translated.strings.size() != wanted ||
          std::any_of(translated.strings.begin(), translated.strings.end(),
                      [](const std::string& words) { return words.empty(); })) {
        fail(where, "not translated, or not in every form");
        continue;
      }
      // A place of its own that English does not fill would stay empty; one
      // or two more are English's counts and lists that it spells apart.
      const std::set<char> places = Places(entry.id + entry.idPlural);
      const char most = places.empty() ? '0' : *places.rbegin();
      for (const std::string& words : translated.strings) {
        const std::set<char> own = Places(words);
        if (!own.empty() && *own.rbegin() > most + 2) fail(where, "a place beyond English's");
      }
    }
  }
  if (!sound) return 1;

  const std::string made =
      "// Made by messages/make_catalog from messages/d88cut.pot and the PO files\n"
      "// beside it: edit those, not this.\n";
  std::string header = made;
  header +=
      "#pragma once\n\n#include <cstdint>\n\nnamespace messages {\n\n"
      "// A message of the programs, named as its msgctxt names it.\n"
      "enum class Id : uint16_t {\n";
  for (const messages::po::Entry& entry : english.entries) {
    if (entry.context.starts_with("page:")) continue;
    header += "  k" + entry.context + ",\n";
  }
  header += "  kCount  // not a message: how many there are\n};\n\n";
  header += "enum class Language : uint8_t {\n  kEnglish,\n";
  for (const Language& language : languages) header += "  " + EnumName(language.name) + ",\n";
  header += "};\ninline constexpr int kLanguageCount = " + std::to_string(languages.size() + 1) +
            ";\n\n}  // namespace messages\n";

  std::string table = made;
  table += "namespace table {\n\n";
  table += "// The languages' codes, as a locale or a browser names them.\n";
  table += "constexpr const char* kCodes[kLanguageCount] = {\"en\"";
  for (const Language& language : languages) table += ", \"" + language.code + "\"";
  table += "};\n";
  table += "// How each counts: 0, one form for every count; 1, one for 1, another for the rest.\n";
  table += "constexpr int kRules[kLanguageCount] = {1";
  for (const Language& language : languages) table += ", " + std::to_string(language.rule);
  table += "};\n\n";
  table +=
      "struct Message {\n"
      "  const char* context;\n"
      "  // In each language, its form (and where it counts, its form for other\n"
      "  // counts than 1, or null).\n"
      "  const char* forms[kLanguageCount][2];\n"
      "};\n\n";
  for (const bool page : {false, true}) {
    table +=
        page
            ? "// The page's words, by key.\nconstexpr Message kPage[] = {\n"
            : "// The programs' messages, in the order of Id.\nconstexpr Message kMessages[] = {\n";
    for (const messages::po::Entry& entry : english.entries) {
      if (entry.context.starts_with("page:") != page) continue;
      table += "    {\"" + entry.context.substr(page ? 5 : 0) + "\",\n     {{";
      bool literal = Literal(entry.id, table);
      table += ", ";
      literal = literal && (entry.idPlural.empty() ? (table += "nullptr", true)
                                                   : Literal(entry.idPlural, table));
      table += "}";
      for (const Language& language : languages) {
        const messages::po::Entry& translated = *language.byContext.at(entry.context);
        table += ", {";
        literal = literal && Literal(translated.strings[0], table);
        table += ", ";
        literal =
            literal && (translated.strings.size() < 2 ? (table += "nullptr", true)
                                                      : Literal(translated.strings[1], table));
        table += "}";
      }
      table += "}},\n";
      if (!literal) {
        fail(entry.context, "its words hold )d88\", which ends the code's strings");
        return 1;
      }
    }
    table += "};\n\n";
  }
  table += "}  // namespace table\n";

  // The version resources' words: for each FileDescription message, a
  // block of strings in each language, as version.rc.in's D88_STRINGS
  // makes one; and the languages, as its Translation lists them.
  std::string version = made;
  version += "#pragma once\n\n";
  std::vector<std::pair<std::string, int>> blocks = {{"en", 0x0409}};
  for (const Language& language : languages) {
    const auto known =
        std::find_if(std::begin(kWindowsLanguages), std::end(kWindowsLanguages),
                     [&](const WindowsLanguage& windows) { return language.code == windows.code; });
    if (known == std::end(kWindowsLanguages)) {
      fail(language.code, "no Windows language is known for it (make_catalog's kWindowsLanguages)");
      return 1;
    }
    blocks.emplace_back(language.code, known->id);
  }
  for (const messages::po::Entry& entry : english.entries) {
    if (!entry.context.starts_with("FileDescription")) continue;
    version += "#define D88_VERSION_STRINGS_" + entry.context;
    for (size_t i = 0; i < blocks.size(); ++i) {
      const std::string& words =
          i == 0 ? entry.id : languages[i - 1].byContext.at(entry.context)->strings[0];
      char block[16];
      std::snprintf(block, sizeof block, "%04X04B0", static_cast<unsigned>(blocks[i].second));
      version += " \\\n    D88_STRINGS(\"" + std::string(block) + "\", \"" + RcText(words) + "\")";
    }
    version += "\n";
  }
  version += "#define D88_VERSION_TRANSLATIONS";
  for (size_t i = 0; i < blocks.size(); ++i) {
    char pair[24];
    std::snprintf(pair, sizeof pair, "%s 0x%04X, 1200", i > 0 ? "," : "",
                  static_cast<unsigned>(blocks[i].second));
    version += pair;
  }
  version += "\n";
  return Write(argv[1], header) && Write(argv[2], table) && Write(argv[3], version) ? 0 : 1;
}
