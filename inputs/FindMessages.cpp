#include "inputs/FindMessages.h"

#include "inputs/CountText.h"

namespace {

// %d of the dialog's format: the value as a signed 32-bit number.
std::string signedDecimal(std::uint32_t value) {
    return std::to_string(static_cast<std::int32_t>(value));
}

} // namespace

std::string confirmationText(std::string_view countText) {
    std::string text = "Total number of permutations to be generated is ";
    text += shownCount(countText);
    text += '\n';
    text += digitCountText(countText.size());
    text += "\n Do you want to continue?";
    return text;
}

ResultsFields resultsFieldsOf(const BenchmarkJob& job, std::int32_t processors) {
    return ResultsFields{job.n, job.threads, job.times, processors, job.durationMs};
}

std::string resultsText(const ResultsFields& fields, std::string_view countText) {
    std::string text = "N: " + signedDecimal(fields.n);
    text += ",\nNumber of Threads: " + signedDecimal(fields.threads);
    text += ",\nNumber of Times: " + signedDecimal(fields.times);
    text += ",\nNumber of processor detected: " + std::to_string(fields.processors);
    text += ",\nTotal Duration Taken: " + signedDecimal(fields.durationMs);
    text += "msec,\nTotal Permutations: ";
    text += countText;
    return text;
}

std::string jobFailureText(JobFailure failure) {
    // A job that never started did not fail part way: it reads as a refused thread does.
    if (failure == JobFailure::noJobThread)
        return std::string(jobThreadRefusedMessage);
    return std::string("The benchmark did not complete: ") + text(failure);
}
