// Line wrapping for the listing: text broken where a line may break
// (messages/line_break.h), within 80 columns of a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace info {

inline constexpr size_t kColumns = 80;

// `text` after `head` and a space, wrapped within 80 columns (of a
// terminal: messages::Columns) where a line may break
// (messages/line_break.h), the lines after the first indented by `indent`
// spaces; ends in a line feed.
std::string Wrapped(const std::string& head, const std::string& text, size_t indent = 4);

// Appends `head`, then after a space `text`, wrapped at kColumns where it
// may break; a wrapped line starts with `indent` spaces.
void AppendText(std::string& out, const std::string& head, const std::string& text,
                size_t indent = 6);

// Appends `items` after `head` and a space, each item unbroken and the
// items joined as the language lists them ("a, b" or "a、b"), wrapping at
// kColumns; a wrapped line starts with `indent` spaces.
void AppendListed(std::string& out, const std::string& head, const std::vector<std::string>& items,
                  size_t indent);

// Appends `words` after `head`, each word unbroken and joined by a space,
// wrapping at kColumns; a wrapped line starts with `indent` spaces.
void AppendWrapped(std::string& out, const std::string& head, const std::vector<std::string>& words,
                   size_t indent = 6);

}  // namespace info
