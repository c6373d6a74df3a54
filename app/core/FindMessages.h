#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The texts of the Find command's message boxes. A box whose caption is nullopt has no caption
// of its own and shows the application's title.

inline constexpr std::wstring_view emptyElementsMessage = L"The number of N elements is empty!";
inline constexpr std::wstring_view emptyTimesMessage = L"The number of times to run, is empty!";
inline constexpr std::wstring_view nonPositiveTimesMessage =
    L"The number of times to loop is zero or less!";
inline constexpr std::wstring_view invalidThreadsMessage = L"Invalid number of threads to use!";
// N! has no meaning below 0; a sign can only reach the N box by pasting.
inline constexpr std::wstring_view negativeElementsMessage =
    L"The number of N elements is negative!";

inline constexpr std::wstring_view errorCaption = L"Error";
inline constexpr std::wstring_view confirmationCaption = L"Confirmation";
inline constexpr std::wstring_view resultsCaption = L"Results";

// Shown, with errorCaption, when the system refuses the thread that would run the job.
inline constexpr std::wstring_view jobThreadRefusedMessage =
    L"The benchmark could not be started: the system refused to start its thread.";

// "Total number of permutations to be generated is <count>\n Do you want to continue?"
std::wstring confirmationText(std::wstring_view countText);

// The six lines of the Results box. Each number prints as a signed 32-bit decimal, as the
// dialog's format does; countText goes in unchanged.
struct ResultsFields {
    std::uint32_t n;
    std::uint32_t threads;
    std::uint32_t times;
    std::int32_t processors;
    std::uint32_t durationMs;
};
std::wstring resultsText(const ResultsFields& fields, std::wstring_view countText);

// Shown, with errorCaption, instead of the results when the job could not be carried out;
// failure is the job's own text saying what failed.
std::wstring jobFailureText(const char* failure);

// ASCII texts between the narrow and the wide world: each character keeps its code.
std::wstring widenAscii(std::string_view text);
std::string narrowAscii(std::wstring_view text);
