// A reader of gettext PO files (and their template, a POT file), as much of
// the format as the catalog uses: comments, msgctxt, msgid, msgid_plural,
// msgstr and msgstr[N], strings continued over several lines, and the
// escapes \n, \t, \" and \\. The catalog's generator reads the files with
// it, and the tests hold the compiled catalog to the files with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace messages::po {

struct Entry {
  std::string context;                  // msgctxt
  std::string id;                       // msgid: the English
  std::string idPlural;                 // msgid_plural, where the message has a count
  std::vector<std::string> strings;     // msgstr, or msgstr[0], msgstr[1]...
  std::vector<std::string> references;  // the "#:" comments' file:line words
  bool fuzzy = false;                   // "#, fuzzy": a translation not yet checked
  int line = 0;                         // where its msgctxt or msgid begins
};

struct File {
  std::string header;  // the msgstr of the entry whose msgid is ""
  std::vector<Entry> entries;

  // The value of one line of the header, "Language: ja" -> "ja"; empty
  // where there is none.
  std::string Field(std::string_view name) const;
};

// False, with `error` saying on which line and why, where the text is no
// PO file of that form.
bool Parse(std::string_view text, File& file, std::string& error);

}  // namespace messages::po
