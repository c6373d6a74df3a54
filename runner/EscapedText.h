#pragma once

#include <string>
#include <string_view>

// A command-line argument as it may be echoed in a message: valid UTF-8 text passes unchanged,
// while control characters (C0, DEL and C1), bytes that are not valid UTF-8, the backslash and
// the double quote are written as escapes (\n, \t, \r, \\, \", otherwise \xHH for each byte),
// and the invisible characters that reorder or join what is shown (Unicode format characters,
// line and paragraph separators) as \u{hex}. An argument can then neither drive the terminal,
// nor disguise the message, nor be mistaken for the quotes around it.
std::string escapedArgument(std::string_view text);

// The escaped argument between double quotes, as messages name a file, a label or a value.
std::string quotedArgument(std::string_view text);
