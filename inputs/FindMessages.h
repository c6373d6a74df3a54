#pragma once

#include "engine/BenchmarkJob.h"

#include <cstdint>
#include <string>
#include <string_view>

// The texts of the Find command's message boxes, in UTF-8. A box whose caption is nullopt has no
// caption of its own and shows the application's title.

inline constexpr std::string_view emptyElementsMessage = "The number of N elements is empty!";
inline constexpr std::string_view emptyTimesMessage = "The number of times to run, is empty!";
inline constexpr std::string_view nonPositiveTimesMessage =
    "The number of times to loop is zero or less!";
inline constexpr std::string_view invalidThreadsMessage = "Invalid number of threads to use!";
// N! has no meaning below 0; a sign can only reach the N box by pasting.
inline constexpr std::string_view negativeElementsMessage = "The number of N elements is negative!";

inline constexpr std::string_view errorCaption = "Error";
inline constexpr std::string_view confirmationCaption = "Confirmation";
inline constexpr std::string_view resultsCaption = "Results";

// Shown, with errorCaption, when the system refuses the thread that would run the job.
inline constexpr std::string_view jobThreadRefusedMessage =
    "The benchmark could not be started: the system refused to start its thread.";

// "Total number of permutations to be generated is <count>\nN! has <digits> digits\n Do you want
// to continue?", the count of every digit of countText in its shown form (shownCount).
std::string confirmationText(std::string_view countText);

// The figures of the Results box, taken from a finished job and the processor count.
struct ResultsFields {
    std::uint32_t n;
    std::uint32_t threads;
    std::uint32_t times;
    std::int32_t processors;
    std::uint32_t durationMs;
};

// The one builder of the Results fields, for every front end.
ResultsFields resultsFieldsOf(const BenchmarkJob& job, std::int32_t processors);

// The six lines of the Results box. Each number prints as a signed 32-bit decimal, as the
// dialog's format does; countText goes in unchanged.
std::string resultsText(const ResultsFields& fields, std::string_view countText);

// Shown, with errorCaption, instead of the results when the job could not be carried out:
// the failure's own text, or jobThreadRefusedMessage when the job's thread was refused.
std::string jobFailureText(JobFailure failure);
