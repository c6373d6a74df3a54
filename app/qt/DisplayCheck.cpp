/*
 * Decides from the arguments and environment whether Qt can start. A named platform settles the
 * matter alone; only without one do the display variables count by themselves.
 */
#include "app/qt/DisplayCheck.h"

#include <array>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace {

// Qt platforms that draw into memory or straight to a device, without a display server.
constexpr std::array displayFreePlatforms{
    std::string_view("offscreen"),   std::string_view("minimal"), std::string_view("minimalegl"),
    std::string_view("vnc"),         std::string_view("linuxfb"), std::string_view("eglfs"),
    std::string_view("vkkhrdisplay")};

// A variable set to an empty string counts as not set.
bool isSet(const std::optional<std::string>& value) {
    return value.has_value() && !value->empty();
}

} // namespace

bool displayAvailable(
    std::span<const std::string_view> arguments,
    const std::function<std::optional<std::string>(const char*)>& getEnvironment) {
    std::optional<std::string> platform = getEnvironment("QT_QPA_PLATFORM");
    // Overrides the environment's platform, and the last -platform given wins. The bound leaves
    // out a -platform with no value after it.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-platform" || arguments[i] == "--platform")
            platform = std::string(arguments[i + 1]);
    }
    const bool x11 = isSet(getEnvironment("DISPLAY"));
    const bool wayland = isSet(getEnvironment("WAYLAND_DISPLAY"));
    if (isSet(platform)) {
        // "name:option=value;..." and fallback lists "wayland;xcb": any one that works will do.
        std::string_view rest = *platform;
        // Tries the entries in turn. With only DISPLAY set, "wayland;xcb" fails on its first entry
        // and succeeds on its second.
        while (!rest.empty()) {
            const std::size_t end = rest.find(';');
            std::string_view entry = rest.substr(0, end);
            // Drops the options after the colon, so "offscreen:option=value" compares as
            // "offscreen".
            entry = entry.substr(0, entry.find(':'));
            for (const std::string_view free : displayFreePlatforms) {
                if (entry == free)
                    return true;
            }
            // The prefix test also accepts variants such as "wayland-egl".
            if ((entry == "xcb" && x11) || (entry.starts_with("wayland") && wayland))
                return true;
            // An empty entry, as in "xcb;;wayland", is skipped and does not pass for an unknown
            // platform.
            if (entry != "xcb" && !entry.starts_with("wayland") && !entry.empty())
                return true; // a platform we do not know: let Qt decide
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        // Each entry needed a display that is not there, so the variables are not consulted again.
        return false;
    }
    return x11 || wayland;
}

// Wraps getenv so that a null result becomes nullopt, as the other overload expects.
bool displayAvailable(int argc, char* argv[]) {
    const std::vector<std::string_view> arguments(argv, argv + argc);
    return displayAvailable(arguments, [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    });
}

int reportNoDisplay() {
    std::cerr << noDisplayMessage << std::endl;
    return EXIT_FAILURE;
}
