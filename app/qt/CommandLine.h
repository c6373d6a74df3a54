#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

// The few options that `quorvex` answers itself, before any window or display is needed:
// --help (-h) and --version (-v). Returns the exit status when one of them was given and has been
// answered on out, or nullopt when the dialog is to start (Qt's own options pass through).
std::optional<int> answerCommandLine(std::span<const std::string_view> arguments,
                                     std::ostream& out);
