#include "info/wrap.h"

#include <cstdint>
#include <string_view>

#include "messages/catalog.h"
#include "messages/line_break.h"

namespace info {

using messages::Id;
using messages::Words;

namespace {

size_t columns = 80;

}  // namespace

void UseColumns(size_t width) { columns = width; }
size_t Columns() { return columns; }
size_t FitWidth() { return columns > 0 ? columns : SIZE_MAX / 2; }

// Appends `head`, then after a space `text`, wrapped at Columns() where it
// may break (messages/line_break.h); a wrapped line starts with `indent`
// spaces.
void AppendText(std::string& out, const std::string& head, const std::string& text, size_t indent) {
  std::vector<std::string_view> pieces = messages::BreakPieces(text);
  const std::string first = head + " ";
  pieces.insert(pieces.begin(), first);
  for (const std::string& line : messages::FitPieces(pieces, FitWidth(), indent, 0)) {
    out += line + "\n";
  }
}

// Appends `items` after `head` and a space, each item unbroken and the
// items joined as the language lists them ("a, b" or "a、b"), wrapping at
// Columns(); a wrapped line starts with `indent` spaces.
void AppendListed(std::string& out, const std::string& head, const std::vector<std::string>& items,
                  size_t indent) {
  const std::string separator = Words(Id::kLsComma, {"", ""});
  std::vector<std::string> joined = {head + " "};
  for (size_t i = 0; i < items.size(); ++i) {
    joined.push_back(items[i] + (i + 1 < items.size() ? separator : ""));
  }
  const std::vector<std::string_view> pieces(joined.begin(), joined.end());
  for (const std::string& line : messages::FitPieces(pieces, FitWidth(), indent, 0)) {
    out += line + "\n";
  }
}

// Appends `words` after `head`, each word unbroken and joined by a space,
// wrapping at Columns(); a wrapped line starts with `indent` spaces.
void AppendWrapped(std::string& out, const std::string& head, const std::vector<std::string>& words,
                   size_t indent) {
  std::string text;
  std::vector<std::string> spaced;
  spaced.push_back(head + " ");
  for (const std::string& word : words) spaced.push_back(word + " ");
  const std::vector<std::string_view> pieces(spaced.begin(), spaced.end());
  for (const std::string& line : messages::FitPieces(pieces, FitWidth(), indent, 0)) {
    out += line + "\n";
  }
}

std::string Wrapped(const std::string& head, const std::string& text, size_t indent) {
  std::string out;
  AppendText(out, head, text, indent);
  return out;
}

}  // namespace info
