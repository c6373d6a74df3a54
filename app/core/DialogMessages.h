#pragma once

#include "engine/BenchmarkJob.h"

#include <cstdint>

// The window messages that reach a dialog's message map, and their parameters.
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_QUERYDRAGICON = 0x0037;
inline constexpr std::uint32_t WM_COMMAND = 0x0111;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
// WM_BENCHMARK_DONE comes with the job record, from the engine.

// Notifications of a button, in the high half of WM_COMMAND's wParam.
inline constexpr std::uint16_t BN_CLICKED = 0;
inline constexpr std::uint16_t BN_DOUBLECLICKED = 5;

// System commands that the window system itself carries out.
inline constexpr std::uint32_t SC_MINIMIZE = 0xF020;
inline constexpr std::uint32_t SC_CLOSE = 0xF060;

// WM_COMMAND's wParam: the control id in the low 16 bits, the notification above it.
constexpr std::uintptr_t commandParameter(int controlId, std::uint16_t notification) noexcept {
    return (static_cast<std::uintptr_t>(notification) << 16) |
           (static_cast<std::uintptr_t>(controlId) & 0xFFFF);
}
constexpr int commandControlId(std::uintptr_t wParam) noexcept {
    return static_cast<std::int16_t>(wParam & 0xFFFF); // IDC_STATIC, -1, survives the trip
}
constexpr std::uint16_t commandNotification(std::uintptr_t wParam) noexcept {
    return static_cast<std::uint16_t>((wParam >> 16) & 0xFFFF);
}
