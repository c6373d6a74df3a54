#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

// How quorvex-run and quorvex-run-mpi speak on standard error and end: every message is
// "<program>: <message>", and the function that says it returns the exit status that goes with
// it (RunnerOptions.h). quorvex-run-mpi gives its own name; the words are the same.

inline constexpr std::string_view runnerProgramName = "quorvex-run";

// The message, then runnerJobFailed: the job could not be run, or its result not written or kept.
int fail(std::ostream& err, std::string_view message, std::string_view program = runnerProgramName);

// The message, then runnerInputRefused: a usage error, an input the checks refuse.
int refuse(std::ostream& err, std::string_view message,
           std::string_view program = runnerProgramName);

// Flushes out, since output is buffered and only a flush tells whether it reached its place (a
// full disk, a closed standard output): runnerSucceeded, or "could not write the results" and a
// failure.
int finishOutput(std::ostream& out, std::ostream& err,
                 std::string_view program = runnerProgramName);

// Writes text as the file at path, whole or not at all (platform::replaceFile). Returns status,
// or when the file cannot be written says "could not write the <kind> file "<path>": <why>" and
// fails; kind is "CSV" or "Markdown".
int writeResultFile(const std::string& path, const std::string& text, std::string_view kind,
                    std::ostream& err, int status, std::string_view program = runnerProgramName);
