#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Whether Qt will find a screen to show the dialog on: a Qt platform given by "-platform
// NAME" or QT_QPA_PLATFORM that needs no display server, or else an X11 or Wayland display.
// getEnvironment returns a variable's value, or nullopt when it is not set. Without a display,
// Qt would abort the process with a long diagnostic; the program says it in one line instead.
bool displayAvailable(std::span<const std::string_view> arguments,
                      const std::function<std::optional<std::string>(const char*)>& getEnvironment);

// The same for this process: its arguments and its environment.
bool displayAvailable(int argc, char* argv[]);

// Prints noDisplayMessage to the standard error stream; returns the exit status to end with.
int reportNoDisplay();

// The message printed when there is no display.
inline constexpr std::string_view noDisplayMessage =
    "quorvex: no display to show the dialog on: set DISPLAY (X11) or WAYLAND_DISPLAY, or "
    "run with QT_QPA_PLATFORM=offscreen. For the benchmark without a window, use quorvex-run.";
