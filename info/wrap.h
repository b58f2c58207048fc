// Line wrapping for the listing: text broken where a line may break
// (messages/line_break.h), within the columns of a terminal (80 unless
// UseColumns says otherwise), or not at all.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace info {

// The columns the listing wraps within: `columns`, or, for 0, none at all
// (each fact on a line of its own, as a pipe or a file takes it best).
void UseColumns(size_t columns);
size_t Columns();
// The width lines are fitted within: Columns(), or one that no line
// reaches where none wraps.
size_t FitWidth();

// `text` after `head` and a space, wrapped within 80 columns (of a
// terminal: messages::Columns) where a line may break
// (messages/line_break.h), the lines after the first indented by `indent`
// spaces; ends in a line feed.
std::string Wrapped(const std::string& head, const std::string& text, size_t indent = 4);

// Appends `head`, then after a space `text`, wrapped at Columns() where it
// may break; a wrapped line starts with `indent` spaces.
void AppendText(std::string& out, const std::string& head, const std::string& text,
                size_t indent = 6);

// Appends `items` after `head` and a space, each item unbroken and the
// items joined as the language lists them ("a, b" or "a、b"), wrapping at
// Columns(); a wrapped line starts with `indent` spaces.
void AppendListed(std::string& out, const std::string& head, const std::vector<std::string>& items,
                  size_t indent);

// Appends `words` after `head`, each word unbroken and joined by a space,
// wrapping at Columns(); a wrapped line starts with `indent` spaces.
void AppendWrapped(std::string& out, const std::string& head, const std::vector<std::string>& words,
                   size_t indent = 6);

}  // namespace info
