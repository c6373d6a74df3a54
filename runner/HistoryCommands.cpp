/*
 * Runs the commands that read or change saved results, and the steps that follow a job or a sweep:
 * saving, comparing with a baseline and exporting. historyOptionsRefusal must pass the options
 * first, since later code dereferences and parses them without reporting a problem again. Failures
 * from the history arrive as HistoryError values, become text in errorText and end as a message
 * with an exit status. Where there is standard output, it is written and flushed before the export
 * files. The status is then threaded through each further step, so that a later success does not
 * erase an earlier failure.
 */
#include "runner/HistoryCommands.h"

#include "history/Comparison.h"
#include "history/History.h"
#include "history/HistoryPath.h"
#include "history/HtmlPages.h"
#include "report/ClusterTable.h"
#include "report/Format.h"
#include "report/ResultReport.h"
#include "report/SweepReport.h"
#include "report/TextTable.h"
#include "report/html/SweepPage.h"
#include "runner/CommandMessages.h"
#include "runner/EscapedText.h"
#include "runner/RunnerReport.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sys/stat.h>

namespace {

using history::History;
using history::HistoryError;
using nlohmann::json;

// The path goes through quotedArgument before it enters the message, so that control characters in
// a file name show as escapes.
std::string errorText(const HistoryError& error) {
    return error.path.empty() ? error.text() : error.text(quotedArgument(error.path));
}

int writeMarkdown(const RunnerOptions& options, const std::string& text, std::ostream& err,
                  int status) {
    // Without a path this step does nothing and passes the status on, so callers can chain it
    // unconditionally.
    const std::optional<std::string>& path = options.history.exportMarkdown;
    if (!path)
        return status;
    return writeResultFile(*path, text, "Markdown", err, status);
}

// The page is made only when a file asks for it: a history page of many results is not small.
template <typename MakePage>
int writeHtml(const RunnerOptions& options, const MakePage& makePage, std::ostream& err,
              int status) {
    const std::optional<std::string>& path = options.history.exportHtml;
    if (!path)
        return status;
    return writeResultFile(*path, makePage(), "HTML", err, status);
}

// The whole text must be a positive decimal number that fits in 64 bits. "12" gives 12, while
// "12a", "0", "-3", "+3" and an overflowing number give nothing; findSaved then tries such a name
// as a label.
std::optional<std::int64_t> idOf(std::string_view text) {
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size() || id <= 0)
        return std::nullopt;
    return id;
}

// The history at historyPath(), opened without making it when create is false.
std::variant<History, std::string> openHistory(bool create) {
    // Two steps can fail, finding the path and opening the file, and both are reduced to one text
    // here so that callers have a single error type to test.
    const auto path = history::historyPath();
    if (const auto* error = std::get_if<HistoryError>(&path))
        return errorText(*error);
    auto opened = History::open(std::get<std::string>(path), create);
    if (const auto* error = std::get_if<HistoryError>(&opened))
        return errorText(*error);
    // The result has another variant type than opened, so the History is taken out and moved
    // across explicitly.
    return std::move(std::get<History>(opened));
}

// A saved result found by its id or, failing that, by its label (the newest saved under it).
struct FoundResult {
    std::int64_t id = 0;
    std::optional<std::string> label;
    std::string json;
    std::optional<std::string> savedAt;
};

std::variant<FoundResult, std::string> findSaved(History& history, const std::string& name) {
    // An existing id wins over a label. "12" first means result 12; only when there is none does
    // it mean the newest result labelled "12".
    std::optional<std::int64_t> id = idOf(name);
    if (id) {
        const auto text = history.resultJson(*id);
        if (const auto* error = std::get_if<HistoryError>(&text))
            return errorText(*error);
        if (!std::get<std::optional<std::string>>(text))
            id.reset();
    }
    if (!id) {
        const auto labelled = history.newestWithLabel(name);
        if (const auto* error = std::get_if<HistoryError>(&labelled))
            return errorText(*error);
        id = std::get<std::optional<std::int64_t>>(labelled);
    }
    if (!id)
        return "no saved result has the id or label " + quotedArgument(name) + " in the history " +
               quotedArgument(history.path());
    // The text is read by the final id, which may have come from the label and not from the number
    // tried above.
    const auto text = history.resultJson(*id);
    if (const auto* error = std::get_if<HistoryError>(&text))
        return errorText(*error);
    const auto entry = history.entry(*id);
    if (const auto* error = std::get_if<HistoryError>(&entry))
        return errorText(*error);
    const auto& found = std::get<std::optional<history::HistoryEntry>>(entry);
    return FoundResult{*id, found ? found->label : std::nullopt,
                       *std::get<std::optional<std::string>>(text),
                       found ? std::optional<std::string>(found->savedAt) : std::nullopt};
}

// Gives "12" for a result without a label and 12 "base" for one with the label base.
std::string savedName(std::int64_t id, const std::optional<std::string>& label) {
    return std::to_string(id) + (label ? " " + quotedArgument(*label) : "");
}

// The processor model is text from the stored result, so it is escaped before it can reach a
// terminal.
std::string machineCell(const history::MachineKey& machine) {
    return escapedArgument(machine.cpuModel) + ", " + std::to_string(machine.usableProcessors) +
           " usable";
}

std::string optionalRate(const std::optional<double>& rate) {
    // A missing rate is handed on as infinity, so that rateText alone decides how a rate without a
    // figure looks.
    return rateText(rate ? static_cast<long double>(*rate) : HUGE_VALL);
}

int listHistory(const RunnerOptions& options, std::ostream& out, std::ostream& err) {
    // Listing does not create a history, and neither do showing, comparing or forgetting; only
    // saveInHistory passes true.
    auto opened = openHistory(false);
    if (const auto* error = std::get_if<std::string>(&opened))
        return fail(err, *error);
    History& history = std::get<History>(opened);
    // The listing reads only its own rows: damage elsewhere would go unsaid.
    if (const auto damage = history.check())
        return fail(err, errorText(*damage));
    const auto listed = history.entries();
    if (const auto* error = std::get_if<HistoryError>(&listed))
        return fail(err, errorText(*error));
    const auto& entries = std::get<std::vector<history::HistoryEntry>>(listed);
    // The page is a function so that writeHtml builds it only if a file was asked for. It refers
    // to entries and history, which outlive each use below.
    const auto page = [&] { return history::historyHtmlPage(entries, history.path()); };
    if (options.json) {
        // The explicit array matters for an empty history: a default-constructed JSON value would
        // print as null instead of [].
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const history::HistoryEntry& entry : entries) {
            const history::ResultFigures& f = entry.figures;
            // Nested pairs whose first part is a string build an object, and ordered_json keeps
            // the keys in the order written here. A missing label, rate or walk becomes null, so
            // that each object has the same keys.
            array.push_back(
                {{"id", entry.id},
                 {"savedAt", entry.savedAt},
                 {"label", entry.label ? nlohmann::ordered_json(*entry.label) : nullptr},
                 {"n", f.n},
                 {"threads", f.threads},
                 {"runs", f.runs},
                 {"warmups", f.warmups},
                 {"medianUs", f.medianUs},
                 {"permutationsPerSecond", f.permutationsPerSecond
                                               ? nlohmann::ordered_json(*f.permutationsPerSecond)
                                               : nullptr},
                 {"programVersion", f.programVersion},
                 {"walk", f.walk ? nlohmann::ordered_json(*f.walk) : nullptr},
                 {"machine",
                  {{"cpuModel", f.machine.cpuModel},
                   {"usableProcessors", f.machine.usableProcessors},
                   {"memoryBytes", f.machine.memoryBytes},
                   {"kernel", f.machine.kernel}}}});
        }
        out << array.dump() << '\n';
        return writeHtml(options, page, err, finishOutput(out, err));
    }
    // An empty history is a success with a sentence of its own, and the HTML page is still written
    // when asked for.
    if (entries.empty()) {
        out << "No saved results in " << quotedArgument(history.path()) << ".\n";
        return writeHtml(options, page, err, finishOutput(out, err));
    }
    TextTable table({"id", "saved (UTC)", "label", "N", "threads", "runs", "median (ms)",
                     "permutations/s", "machine"});
    for (const history::HistoryEntry& entry : entries) {
        const history::ResultFigures& f = entry.figures;
        // Labels are escaped, since a line break or a control character inside one would otherwise
        // break the table's rows.
        table.addRow({std::to_string(entry.id), entry.savedAt,
                      entry.label ? escapedArgument(*entry.label) : "", std::to_string(f.n),
                      std::to_string(f.threads), std::to_string(f.runs),
                      millisecondsText(f.medianUs), optionalRate(f.permutationsPerSecond),
                      machineCell(f.machine)});
    }
    out << "Saved results in " << quotedArgument(history.path()) << ", newest first:\n"
        << table.text();
    return writeHtml(options, page, err, finishOutput(out, err));
}

// Binary mode keeps the bytes as they are, which showSaved needs to repeat them exactly. A file
// that cannot be opened gives an empty text, which then fails as JSON instead of as a read error.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// stat follows symbolic links, so a link to a regular file counts. Directories and pipes do not,
// and such a name is looked up in the history instead.
bool isRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

int showSaved(const RunnerOptions& options, std::ostream& out, std::ostream& err) {
    const std::string& name = *options.history.show;
    std::string text;   // as it was printed: a result, or a cluster job's envelope
    std::string source; // how a problem names it
    html::ResultPageNotes notes;
    // A file takes precedence over the history: with a file named 12 in the working directory,
    // "12" means that file and not result 12.
    if (isRegularFile(name)) {
        text = fileText(name);
        source = quotedArgument(name);
    } else {
        auto opened = openHistory(false);
        if (const auto* error = std::get_if<std::string>(&opened))
            return fail(err, *error);
        const auto found = findSaved(std::get<History>(opened), name);
        if (const auto* error = std::get_if<std::string>(&found))
            return fail(err, *error);
        const FoundResult& saved = std::get<FoundResult>(found);
        text = saved.json;
        source = "saved result " + std::to_string(saved.id);
        notes.savedId = saved.id;
        notes.label = saved.label;
        notes.savedAt = saved.savedAt;
    }
    // With exceptions turned off, text that is not JSON parses to a discarded value. It takes the
    // same way as a wrong document, and replayResult's problem text completes the sentence begun
    // by source.
    const json result = history::savedFormOf(json::parse(text, nullptr, false));
    auto replayed = history::replayResult(result);
    if (const auto* problem = std::get_if<std::string>(&replayed))
        return fail(err, source + " is " + *problem);
    history::ReplayedResult& r = std::get<history::ReplayedResult>(replayed);
    // The parts of r are moved into the record, so only r.cluster, which is not moved, may be read
    // after this.
    const ResultRecord record = makeResultRecord(std::move(r.job), r.processors,
                                                 std::move(r.permutations), std::move(r.machine));
    // The JSON as it was printed, byte for byte; the texts from the job it describes.
    out << (options.json ? text + (text.ends_with('\n') ? "" : "\n")
                         : runnerReport(record, options, r.cluster ? &*r.cluster : nullptr).out);
    // The exports run even when standard output failed; the failure stays in status and is
    // returned at the end.
    int status = finishOutput(out, err);
    status = writeMarkdown(options, resultMarkdown(record), err, status);
    if (r.cluster)
        notes.facts.emplace_back("Cluster", std::to_string(clusterRanksOf(*r.cluster)) + " ranks");
    return writeHtml(
        options, [&] { return history::resultHtmlPage(record, notes); }, err, status);
}

// A side of a comparison: a file written by --json when one has that name, else a saved result.
std::variant<history::ComparisonSide, std::string> comparisonSide(std::optional<History>& saved,
                                                                  const std::string& name) {
    history::ComparisonSide side;
    std::string text;
    if (isRegularFile(name)) {
        side.file = name;
        side.name = escapedArgument(name);
        text = fileText(name);
    } else {
        // The caller's optional keeps the history open between sides, so it is opened at most once
        // however many sides are saved results, and not at all when each side is a file.
        if (!saved) {
            auto opened = openHistory(false);
            if (const auto* error = std::get_if<std::string>(&opened))
                return *error;
            saved = std::move(std::get<History>(opened));
        }
        const auto found = findSaved(*saved, name);
        // The name may have been meant as a file, so the message says that neither a file nor a
        // saved result was found.
        if (const auto* error = std::get_if<std::string>(&found))
            return "no file " + quotedArgument(name) + ", and " + *error;
        const FoundResult& result = std::get<FoundResult>(found);
        side.id = result.id;
        side.label = result.label;
        side.name = savedName(result.id, result.label);
        text = result.json;
    }
    // Files and saved results meet here: both are read from their JSON text, so a side's figures
    // do not depend on where it came from.
    auto figures = history::resultFiguresOfText(text);
    if (const auto* problem = std::get_if<std::string>(&figures))
        return quotedArgument(name) + " is " + *problem;
    side.figures = std::move(std::get<history::ResultFigures>(figures));
    return side;
}

// "2.5%" for PCT "2.5": the allowed slowdown as the sentence gives it.
std::string allowedText(double percent) {
    char text[32];
    std::snprintf(text, sizeof text, "%g%%", percent);
    return text;
}

// --fail-if-slower's PCT, checked by historyOptionsRefusal: a number from 0 up, "%" allowed.
std::optional<double> allowedPercent(std::string_view text) {
    // One trailing percent sign is dropped, so "5%" and "5" are the same. from_chars also reads
    // "inf" and "nan", which is why the value must be finite. A text of only "%" is empty by now
    // and is refused.
    if (text.ends_with('%'))
        text.remove_suffix(1);
    double percent = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), percent);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(percent) || percent < 0)
        return std::nullopt;
    return percent;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    // Three parts give "a, b and c", two give "a and b", and one stands alone; an empty list gives
    // an empty text.
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

// Why a gate would judge nothing: the two ran different jobs, or B is A. aName and bName name
// the two sides ("the baseline 1 \"base\"", "this job").
std::optional<std::string> gateRefusal(const history::Comparison& c, const RunnerOptions& options,
                                       const std::string& aName, const std::string& bName) {
    // Differences matter only to a gate. A plain comparison may set different jobs side by side,
    // and --allow-different lifts the rule for a gate too.
    if (!options.history.failIfSlower || options.history.allowDifferent)
        return std::nullopt;
    std::string why;
    // Being the same result is tested first, as such a pair has no job differences and would
    // otherwise pass.
    if (c.sameResult)
        why = bName + " is the same result as " + aName;
    else if (!c.jobDifferences.empty())
        why = aName + " and " + bName + " differ in " + joined(c.jobDifferences);
    else
        return std::nullopt;
    return "--fail-if-slower compares like with like: " + why +
           "; give --allow-different to compare them all the same";
}

// Judges each comparison by --fail-if-slower, when it is given.
void applyGates(std::vector<history::Comparison>& comparisons, const RunnerOptions& options) {
    if (!options.history.failIfSlower)
        return;
    // The text has already been accepted by historyOptionsRefusal, so the fallback to 0 is only
    // formal. applyGate takes a fraction: "5" is passed as 0.05 along with the text "5%".
    const double percent = allowedPercent(*options.history.failIfSlower).value_or(0);
    for (history::Comparison& c : comparisons)
        history::applyGate(c, percent / 100, allowedText(percent));
}

// Says on err why each comparison that failed its gate failed, naming its side when there are
// several. Returns status, or runnerSlowerThanBaseline when one failed and status was success.
int gateStatus(const std::vector<history::Comparison>& comparisons, std::ostream& err, int status) {
    // Each failed gate is reported, not just the first. An earlier failure keeps its own status,
    // so the slower-than-baseline status means that everything else went well.
    bool failed = false;
    for (const history::Comparison& c : comparisons) {
        if (!c.gate || !c.gate->failed)
            continue;
        failed = true;
        err << runnerProgramName << ": "
            << (comparisons.size() > 1 ? c.contender.name + " is " + c.gate->sentence
                                       : c.gate->sentence)
            << '\n';
    }
    return failed && status == runnerSucceeded ? runnerSlowerThanBaseline : status;
}

// The gate's verdict as the comparison's page shows it, when a gate judged it.
std::optional<std::string> gateVerdictText(const history::Comparison& c) {
    if (!c.gate)
        return std::nullopt;
    if (c.gate->failed)
        return "failed: " + c.gate->sentence;
    return "passed: not slower than the baseline beyond the noise by more than the " +
           c.gate->allowedText + " allowed";
}

// The comparisons as --compare prints them: two sides in the two-sided text and one object,
// more in one table and an array.
void printComparisons(const std::vector<history::Comparison>& comparisons,
                      const RunnerOptions& options, std::ostream& out) {
    if (options.json) {
        // Readers of the JSON must expect both shapes: two sides give a bare object, and three or
        // more give an array with one object for each comparison.
        if (comparisons.size() == 1) {
            out << history::comparisonJson(comparisons.front()).dump() << '\n';
            return;
        }
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const history::Comparison& c : comparisons)
            array.push_back(history::comparisonJson(c));
        out << array.dump() << '\n';
        return;
    }
    out << (comparisons.size() == 1 ? history::comparisonText(comparisons.front())
                                    : history::comparisonsText(comparisons));
}

// Makes the same choice by count as printComparisons, so that the Markdown file and the printed
// text have matching layouts.
std::string comparisonsMarkdownOf(const std::vector<history::Comparison>& comparisons) {
    return comparisons.size() == 1 ? history::comparisonMarkdown(comparisons.front())
                                   : history::comparisonsMarkdown(comparisons);
}

int compareSides(const RunnerOptions& options, std::ostream& out, std::ostream& err) {
    std::optional<History> saved; // opened only when a side is not a file
    std::vector<history::ComparisonSide> sides;
    for (const std::string& name : options.history.compare) {
        // One side that cannot be read ends the command before anything is compared or printed.
        auto side = comparisonSide(saved, name);
        if (const auto* error = std::get_if<std::string>(&side))
            return fail(err, *error);
        sides.push_back(std::move(std::get<history::ComparisonSide>(side)));
    }
    std::vector<history::Comparison> comparisons = history::compareWithFirst(std::move(sides));
    // All comparisons are tested before the first output, so a refused gate leaves standard output
    // empty and writes no export file.
    for (const history::Comparison& c : comparisons)
        if (const auto refusal = gateRefusal(c, options, c.baseline.name, c.contender.name))
            return refuse(err, *refusal);
    // The gates must be applied before printing and exporting, as the verdict on the page and the
    // final status both read c.gate.
    applyGates(comparisons, options);
    printComparisons(comparisons, options, out);
    int status = finishOutput(out, err);
    status = writeMarkdown(options, comparisonsMarkdownOf(comparisons), err, status);
    // One comparison a page: historyOptionsRefusal refuses --export-html with more sides.
    status = writeHtml(
        options,
        [&] {
            return history::comparisonHtmlPage(comparisons.front(),
                                               {.verdict = gateVerdictText(comparisons.front())});
        },
        err, status);
    // The gate's message and status come last, after the results and exports are out, so a failed
    // gate still leaves its evidence behind.
    return gateStatus(comparisons, err, status);
}

int forgetSaved(const RunnerOptions& options, std::ostream& err) {
    const std::string& name = *options.history.forget;
    // Removal takes an id only. A label could stand for several results, so it is refused as bad
    // input instead of being looked up.
    const std::optional<std::int64_t> id = idOf(name);
    if (!id)
        return refuse(err, "--forget: " + quotedArgument(name) + " is not an id");
    auto opened = openHistory(false);
    if (const auto* error = std::get_if<std::string>(&opened))
        return fail(err, *error);
    History& history = std::get<History>(opened);
    const auto forgotten = history.forget(*id);
    if (const auto* error = std::get_if<HistoryError>(&forgotten))
        return fail(err, errorText(*error));
    // An id that is well formed but not in the history is a failed job, not a refused input,
    // because only the history could tell.
    if (!std::get<bool>(forgotten))
        return fail(err, "no saved result has the id " + std::to_string(*id) + " in the history " +
                             quotedArgument(history.path()));
    // The confirmation goes to standard error; nothing is written to standard output.
    err << runnerProgramName << ": forgot result " << *id << '\n';
    return runnerSucceeded;
}

} // namespace

// options.history.baseline must be set. The history is opened only if the name is not a file, and
// it is closed again on return, since the side holds its own figures.
std::variant<history::ComparisonSide, std::string> findBaseline(const RunnerOptions& options) {
    std::optional<History> saved;
    return comparisonSide(saved, *options.history.baseline);
}

std::optional<std::string> baselineRefusal(const history::ComparisonSide& baseline, std::uint32_t n,
                                           std::uint32_t threads, const RunnerOptions& options) {
    // Stands in for the job with a copy of the baseline in which only N, the thread count and the
    // run times change. A job that differs in N or threads can thus be refused from its options
    // alone, without any measured result. The walk is still the baseline's here, so a difference
    // in it can only show in compareWithBaseline, which has the job's real figures.
    history::ComparisonSide job = baseline;
    // Without its id and file the copy no longer names the baseline's own source.
    job.id.reset();
    job.file.reset();
    job.figures.n = n;
    job.figures.threads = threads;
    job.figures.runTimesUs = {0}; // not the baseline's runs
    const history::Comparison c = history::compareResults(baseline, std::move(job));
    return gateRefusal(c, options, "the baseline " + baseline.name, "this job");
}

int compareWithBaseline(const history::ComparisonSide& baseline, const ResultRecord& record,
                        const RunnerOptions& options, std::ostream& out, std::ostream& err,
                        int status) {
    history::ComparisonSide job;
    job.name = "this job";
    job.figures = history::resultFigures(record);
    std::vector<history::Comparison> comparisons{history::compareResults(baseline, std::move(job))};
    // The same rule as in baselineRefusal, now judged on the measured record instead of on a copy
    // of the baseline.
    if (const auto refusal =
            gateRefusal(comparisons.front(), options, "the baseline " + baseline.name, "this job"))
        return refuse(err, *refusal);
    applyGates(comparisons, options);
    // The blank line separates the comparison from the job's text. In JSON mode it is left out,
    // and the comparison follows as a line of its own.
    if (!options.json)
        out << '\n';
    printComparisons(comparisons, options, out);
    // A failed flush replaces the status by runnerJobFailed, and gateStatus does not overwrite
    // that, so lost output outranks a slower result.
    return gateStatus(comparisons, err,
                      finishOutput(out, err) == runnerSucceeded ? status : runnerJobFailed);
}

void addHistoryOptions(CLI::App& app, HistoryOptions& options) {
    // An option that takes one value may be repeated, and the last one counts. --compare lacks
    // this policy because it collects its values into a list.
    const auto lastWins = CLI::MultiOptionPolicy::TakeLast;
    app.add_flag("--save", options.save,
                 "store the result in the history, saying its id on\nstandard error");
    app.add_option("--label", options.label, "with --save: a name for the result")
        ->type_name("TEXT")
        ->multi_option_policy(lastWins);
    app.add_flag("--history", options.list,
                 "list the saved results, newest first (--json: an\narray of objects with id)");
    app.add_option("--show", options.show,
                   "print a saved result, or a file written by --json of\nquorvex-run or "
                   "quorvex-run-mpi, as it was printed (the\ntext, --details or --json)")
        ->type_name("ID|LABEL")
        ->multi_option_policy(lastWins);
    // Takes at least two values, with no practical upper limit. compareSides relies on the
    // minimum, since it reads the first comparison without testing for an empty list.
    app.add_option("--compare", options.compare,
                   "compare the run times of two or more results, each an\nid, a label or a file "
                   "written by --json (of quorvex-run\nor quorvex-run-mpi): medians, the change of "
                   "each\nagainst A and whether it is more than noise")
        ->expected(2, CLI::detail::expected_max_vector_size)
        ->option_text("A B ...");
    app.add_option("--baseline", options.baseline,
                   "with a job: after its results, compare it with a saved\nresult (or a file "
                   "written by --json) as --compare does")
        ->type_name("ID|LABEL")
        ->multi_option_policy(lastWins);
    app.add_option("--fail-if-slower", options.failIfSlower,
                   "with --baseline or --compare: exit with status 3 when\na result is slower "
                   "than A beyond the noise (p <= 0.05)\nand its median by more than PCT "
                   "percent; jobs that\ndiffer in N, threads or walk are refused (status 2)")
        ->type_name("PCT")
        ->multi_option_policy(lastWins);
    app.add_flag("--allow-different", options.allowDifferent,
                 "with --fail-if-slower: judge results of different\njobs, or a result against "
                 "itself, all the same");
    app.add_option("--forget", options.forget, "remove a saved result from the history")
        ->type_name("ID")
        ->multi_option_policy(lastWins);
    app.add_option("--export-markdown", options.exportMarkdown,
                   "write the result, the sweep or the comparison as\nMarkdown tables to FILE")
        ->type_name("FILE")
        ->multi_option_policy(lastWins);
    app.add_option("--export-html", options.exportHtml,
                   "write the result, the sweep, the comparison or the\nlisted results as one "
                   "self-contained HTML page to FILE")
        ->type_name("FILE")
        ->multi_option_policy(lastWins);
}

// Counts code points, not bytes or displayed characters: "é" as C3 A9 counts once, because A9
// masked with C0 is 80. The label limit is thus the same for each script, however many bytes its
// letters need.
std::size_t labelCharacters(std::string_view label) {
    // UTF-8: every byte but the continuation bytes starts a character.
    return static_cast<std::size_t>(std::count_if(label.begin(), label.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Gives a clearer sentence for --compare, whose need for two values is its own; nullopt leaves the
// wording for other options to the caller.
std::optional<std::string> historyMissingValueText(std::string_view optionName) {
    if (optionName == "--compare")
        return std::string("--compare needs two results, A and B");
    return std::nullopt;
}

// Returns the first conflict found, or nothing when the options fit together. It looks only at the
// options and opens no file or history, so a refusal has no side effects.
std::optional<std::string> historyOptionsRefusal(const RunnerOptions& options) {
    const HistoryOptions& h = options.history;
    const std::pair<const char*, bool> commands[] = {{"--history", h.list},
                                                     {"--show", h.show.has_value()},
                                                     {"--compare", !h.compare.empty()},
                                                     {"--forget", h.forget.has_value()}};
    const char* command = nullptr;
    // Remembers the first command given and stops at the second. The names appear in the order of
    // the table, so --forget 3 --history is reported as "--history and --forget".
    for (const auto& [name, given] : commands) {
        if (!given)
            continue;
        if (command != nullptr)
            return std::string(command) + " and " + name + " cannot be used together";
        command = name;
    }
    if (command != nullptr) {
        // These options only have meaning when a job runs. A new job option must be added here, or
        // it would be silently ignored beside a history command.
        const std::pair<const char*, bool> jobOptions[] = {
            {"--elements", options.elements.has_value()},
            {"--threads", options.threads.has_value()},
            {"--runs", options.runs.has_value()},
            {"--warmup", options.warmup.has_value()},
            {"--sweep", options.sweep},
            {"--export-csv", options.exportCsv.has_value()},
            {"--save", h.save},
            {"--label", h.label.has_value()},
            {"--baseline", h.baseline.has_value()}};
        for (const auto& [name, given] : jobOptions)
            if (given)
                return std::string(command) + " runs no job: " + name + " cannot be used with it";
        // --show and --compare can export both formats, --history only HTML, and --forget neither,
        // as it has no result to write.
        if (h.exportMarkdown && (h.list || h.forget))
            return std::string(command) + " and --export-markdown cannot be used together";
        if (h.exportHtml && h.forget)
            return std::string(command) + " and --export-html cannot be used together";
    }
    if (h.label && !h.save)
        return std::string("--label needs --save");
    if (h.label && labelCharacters(*h.label) > maxLabelCharacters)
        return "--label: a label has at most " + std::to_string(maxLabelCharacters) +
               " characters; this one has " + std::to_string(labelCharacters(*h.label));
    if (h.baseline && options.sweep)
        return std::string("--baseline compares one job's result, not a sweep");
    if (h.failIfSlower && !h.baseline && h.compare.empty())
        return std::string("--fail-if-slower needs --baseline or --compare");
    // Checking the percentage here lets applyGates use it later without an error path, and a
    // typing mistake is found before any job has run.
    if (h.failIfSlower && !allowedPercent(*h.failIfSlower))
        return "--fail-if-slower: " + quotedArgument(*h.failIfSlower) +
               " is not a percentage (a number from 0 up, such as 5 or 2.5)";
    if (h.allowDifferent && !h.failIfSlower)
        return std::string("--allow-different needs --fail-if-slower");
    // The page is made from the first comparison alone, so further sides would be missing from it
    // without a word.
    if (h.exportHtml && h.compare.size() > 2)
        return std::string("--export-html shows one comparison: give --compare two results");
    if (h.save && options.sweep)
        return std::string("--save stores one job's result, not a sweep");
    return std::nullopt;
}

bool isHistoryCommand(const RunnerOptions& options) {
    // These are the same four commands as in historyOptionsRefusal and runHistoryCommand; a new
    // one has to be added in all three places.
    const HistoryOptions& h = options.history;
    return h.list || h.show || !h.compare.empty() || h.forget;
}

// Call it only when isHistoryCommand is true: forgetSaved is the last case and dereferences its
// option without a test. As historyOptionsRefusal allows just one command, the order of the tests
// does not matter.
int runHistoryCommand(const RunnerOptions& options, std::ostream& out, std::ostream& err) {
    try {
        if (options.history.list)
            return listHistory(options, out, err);
        if (options.history.show)
            return showSaved(options, out, err);
        if (!options.history.compare.empty())
            return compareSides(options, out, err);
        return forgetSaved(options, err);
    } catch (const std::bad_alloc&) {
        return fail(err, "not enough memory for the history");
    }
}

int finishJobForHistory(const ResultRecord& record, const RunnerOptions& options, std::ostream& err,
                        int status) {
    const HistoryOptions& h = options.history;
    // Leaves early so that the record is not turned into JSON or Markdown when nothing was asked
    // for.
    if (!h.save && !h.exportMarkdown && !h.exportHtml)
        return status;
    if (h.save) {
        // The text --json prints, so that --show --json gives it back byte for byte.
        status = saveInHistory(record, resultJson(record).dump(), h.label, err, status);
    }
    // The exports are still written when saving failed, so a finished job's result is not lost
    // with the history; the failure remains in status.
    status = writeMarkdown(options, resultMarkdown(record), err, status);
    return writeHtml(
        options, [&] { return history::resultHtmlPage(record, {.label = h.label}); }, err, status);
}

int saveInHistory(const ResultRecord& record, const std::string& resultText,
                  const std::optional<std::string>& label, std::ostream& err, int status,
                  std::string_view program) {
    // Saving is the one operation that may create the history.
    auto opened = openHistory(true);
    if (const auto* error = std::get_if<std::string>(&opened))
        return fail(err, *error, program);
    History& history = std::get<History>(opened);
    const auto saved = history.save(record, resultText, label);
    if (const auto* error = std::get_if<HistoryError>(&saved))
        return fail(err, errorText(*error), program);
    // The id goes to standard error, so that standard output holds nothing but the result and can
    // be piped as JSON.
    err << program << ": saved as result " << std::get<std::int64_t>(saved) << " in "
        << quotedArgument(history.path()) << '\n';
    return status;
}

int finishSweepForHistory(const SweepResult& sweep, const RunnerOptions& options,
                          const platform::MachineInfo& machine, std::ostream& err, int status) {
    // A sweep is only exported and not stored, in line with the refusal of --save together with
    // --sweep.
    status = writeMarkdown(options, sweepMarkdown(sweep), err, status);
    return writeHtml(
        options, [&] { return html::sweepPage(sweep, machine); }, err, status);
}
