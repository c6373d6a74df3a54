/*
 * Pairs each message with the exit status it stands for, so that a command can report and end in a
 * single return statement.
 */
#include "runner/CommandMessages.h"

#include "platform/OutputFile.h"
#include "runner/EscapedText.h"
#include "runner/RunnerOptions.h"

#include <ostream>

namespace {

int say(std::ostream& err, std::string_view program, std::string_view message, int status) {
    err << program << ": " << message << '\n';
    return status;
}

} // namespace

int fail(std::ostream& err, std::string_view message, std::string_view program) {
    return say(err, program, message, runnerJobFailed);
}

int refuse(std::ostream& err, std::string_view message, std::string_view program) {
    return say(err, program, message, runnerInputRefused);
}

int finishOutput(std::ostream& out, std::ostream& err, std::string_view program) {
    out.flush();
    // A stream's error state stays set until it is cleared, so this one test also finds a write
    // that failed before the flush.
    if (!out)
        return fail(err, "could not write the results", program);
    return runnerSucceeded;
}

int writeResultFile(const std::string& path, const std::string& text, std::string_view kind,
                    std::ostream& err, int status, std::string_view program) {
    // replaceFile returns a value only on failure. Success passes the caller's status through, so
    // an earlier failure is not hidden by a file that was written well.
    if (const auto error = platform::replaceFile(path, text))
        return fail(err,
                    "could not write the " + std::string(kind) + " file " + quotedArgument(path) +
                        ": " + *error,
                    program);
    return status;
}
