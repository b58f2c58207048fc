#include "messages/po.h"

namespace messages::po {
namespace {

// A quoted string at the start of `rest` ("..."), unescaped into `out`;
// false where it is none.
bool Quoted(std::string_view rest, std::string& out) {
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  if (rest.size() < 2 || rest.front() != '"') return false;
  for (size_t i = 1; i < rest.size(); ++i) {
    const char ch = rest[i];
    if (ch == '"') {
      return rest.find_first_not_of(" \t\r", i + 1) == std::string_view::npos;
    }
    if (ch != '\\') {
      out += ch;
      continue;
    }
    if (++i == rest.size()) return false;
    switch (rest[i]) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case '"':
      case '\\':
        out += rest[i];
        break;
      default:
        return false;
    }
  }
  return false;
}

}  // namespace

std::string File::Field(std::string_view name) const {
  size_t at = 0;
  while (at < header.size()) {
    const size_t end = std::min(header.find('\n', at), header.size());
    const std::string_view line(header.data() + at, end - at);
    if (line.size() > name.size() + 1 && line.substr(0, name.size()) == name &&
        line[name.size()] == ':') {
      std::string_view value = line.substr(name.size() + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      return std::string(value);
    }
    at = end + 1;
  }
  return {};
}

bool Parse(std::string_view text, File& file, std::string& error) {
  file = {};
  Entry entry;
  bool inEntry = false;              // an entry is begun
  bool hasId = false;                // and its msgid read
  std::string* continued = nullptr;  // the string that a line of "..." goes on
  std::vector<std::string> references;
  bool fuzzy = false;
  const auto finish = [&]() {
    if (inEntry && entry.id.empty() && entry.context.empty()) {
      file.header = entry.strings.empty() ? "" : entry.strings[0];
    } else if (inEntry) {
      file.entries.push_back(std::move(entry));
    }
    entry = {};
    inEntry = false;
    hasId = false;
    continued = nullptr;
  };
  const auto begin = [&](int number) {
    finish();
    inEntry = true;
    entry.line = number;
    entry.references = std::move(references);
    entry.fuzzy = fuzzy;
    references.clear();
    fuzzy = false;
  };
  int number = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto fail = [&](const char* why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (line.empty()) {
      continued = nullptr;
      continue;
    }
    if (line.front() == '#') {
      // A comment belongs to the entry that follows it.
      if (inEntry && hasId && !entry.strings.empty()) finish();
      continued = nullptr;
      if (line.substr(0, 2) == "#:") {
        for (size_t i = 2; i < line.size();) {
          const size_t word = line.find_first_not_of(' ', i);
          if (word == std::string_view::npos) break;
          const size_t stop = std::min(line.find(' ', word), line.size());
          references.emplace_back(line.substr(word, stop - word));
          i = stop;
        }
      } else if (line.substr(0, 2) == "#," && line.find("fuzzy") != std::string_view::npos) {
        fuzzy = true;
      }
      continue;
    }
    if (line.front() == '"') {
      if (continued == nullptr) return fail("a string with no keyword before it");
      if (!Quoted(line, *continued)) return fail("a string that is not one");
      continue;
    }
    const size_t space = line.find(' ');
    const std::string_view keyword = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? "" : line.substr(space);
    std::string* target = nullptr;
    if (keyword == "msgctxt") {
      begin(number);
      target = &entry.context;
    } else if (keyword == "msgid") {
      // After its msgctxt, or an entry of its own.
      if (!inEntry || hasId) begin(number);
      hasId = true;
      target = &entry.id;
    } else if (!hasId) {
      return fail("a string of an entry before its msgid");
    } else if (keyword == "msgid_plural") {
      target = &entry.idPlural;
    } else if (keyword == "msgstr" ||
               (keyword.substr(0, 7) == "msgstr[" && keyword.back() == ']')) {
      const std::string_view digits =
          keyword == "msgstr" ? "0" : keyword.substr(7, keyword.size() - 8);
      if (digits.size() != 1 || digits[0] < '0' || digits[0] > '9' ||
          static_cast<size_t>(digits[0] - '0') != entry.strings.size()) {
        return fail("a msgstr out of order");
      }
      entry.strings.emplace_back();
      target = &entry.strings.back();
    } else {
      return fail("a line that is no PO keyword");
    }
    if (!Quoted(rest, *target)) return fail("a keyword without its string");
    continued = target;
  }
  finish();
  return true;
}

}  // namespace messages::po
