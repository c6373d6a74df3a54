// Writes the shell completion of quorvex-run or quorvex-run-mpi from the runner's option table,
// at build time, so that a new option is completed without another edit.
//   quorvex_completion_generator bash|fish PROGRAM [--without NAME,...] [--with NAME[=VALUE]]...
// --without leaves out options of the runner's that PROGRAM refuses; --with adds one of its own
// (a VALUE name makes it take a value).

#include "runner/RunnerArguments.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What the shell offers after an option that takes a value.
enum class ValueKind { none, files, savedIds, savedResults, savedResultsOrFiles };

// An option paired with what to offer for its value. ValueKind::none covers both a flag and a
// value with nothing to offer, so code that must tell them apart also looks at option.values.
struct CompletedOption {
    RunnerOptionInfo option;
    ValueKind kind = ValueKind::none;
};

// Compares whole names, dashes included, against all spellings of the option: "--run" does not
// match "--runs".
bool isNamed(const RunnerOptionInfo& option, std::string_view name) {
    return std::find(option.names.begin(), option.names.end(), name) != option.names.end();
}

// Decides by the value's name as the option table declares it, except for --compare, which is
// recognised by its own name first. A value name not listed here, such as N, gives none: the
// option still takes a value, but the shell has nothing to suggest. A new kind of value needs a
// case here and one in both writers.
ValueKind valueKindOf(const RunnerOptionInfo& option) {
    if (option.values == 0)
        return ValueKind::none;
    // --compare takes ids, labels or the files that --json wrote.
    if (isNamed(option, "--compare"))
        return ValueKind::savedResultsOrFiles;
    if (option.valueName == "FILE")
        return ValueKind::files;
    if (option.valueName == "ID|LABEL")
        return ValueKind::savedResults;
    if (option.valueName == "ID")
        return ValueKind::savedIds;
    return ValueKind::none;
}

// "a,b" gives two parts and an empty text none. An empty part, as in "a,,b", is kept, but matches
// no option unless one has an empty name.
std::vector<std::string> splitAtCommas(std::string_view text) {
    std::vector<std::string> parts;
    std::stringstream stream{std::string(text)};
    for (std::string part; std::getline(stream, part, ',');)
        parts.push_back(part);
    return parts;
}

// Shell function names may not hold '-'.
std::string functionName(std::string_view program) {
    // "quorvex-run-mpi" becomes "_quorvex_run_mpi". The leading underscore is relied on by
    // writeFish, which cuts it off with substr(1) and puts its own prefix in front.
    std::string name(1, '_');
    name.append(program);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// Lists all spellings of the value-taking options of one kind, in table order. With "|" between
// them the result is a pattern for a bash case, such as "--export-csv|--chart".
std::string joinedNames(const std::vector<CompletedOption>& options, ValueKind kind,
                        std::string_view separator) {
    std::string names;
    for (const CompletedOption& entry : options) {
        // Flags must stay out: they have kind none too, and in the pattern for plain values they
        // would make the script return with no suggestions for the word after a flag such as
        // --json.
        if (entry.kind != kind || entry.option.values == 0)
            continue;
        for (const std::string& name : entry.option.names) {
            if (!names.empty())
                names += separator;
            names += name;
        }
    }
    return names;
}

// Writes three helper functions, the completion function that calls them, and the line that
// registers it. The completion function looks first at the word before the cursor, to complete an
// option's value, then at the word two back, for the second result of --compare, and only then
// offers option names. The helpers append to COMPREPLY instead of replacing it, which lets saved
// results and files be offered together.
void writeBash(std::ostream& out, std::string_view program,
               const std::vector<CompletedOption>& options) {
    const std::string function = functionName(program);
    std::string allNames;
    // Joined by spaces and written unquoted into the script's for loop, where bash splits them
    // into words again.
    for (const CompletedOption& entry : options)
        for (const std::string& name : entry.option.names)
            allNames += (allNames.empty() ? "" : " ") + name;
    // A kind without options would leave a bare ")" in the case statement, a syntax error that
    // would break the whole script. The placeholder keeps the branch valid.
    const auto casePattern = [&](ValueKind kind) {
        const std::string names = joinedNames(options, kind, "|");
        return names.empty() ? std::string("--no-such-option-of-this-kind") : names;
    };
    // The options whose value is a number or a text of the user's: nothing to offer.
    const std::string otherValues = joinedNames(options, ValueKind::none, "|");

    // The saved results are asked of quorvex-run whatever the program is, and grep relies on JSON
    // without spaces after the colons. The sed step removes escapes, so a label stored as a\"b is
    // offered as a"b. The helpers see cur because bash makes a caller's local variables visible to
    // the functions it calls. For "--chart=sp" the last three words are --chart, = and sp; prev
    // takes the value of before, and the file branch then completes sp.
    out << "# bash completion for " << program
        << ", written at build time from its option table.\n"
           "\n"
           "# The ids (and with labels, the labels) of the saved results, one a line, when the\n"
           "# history exists; listing it never creates it.\n"
        << function << "_saved() {\n"
        << "    local json\n"
           "    json=$(command quorvex-run --history --json 2>/dev/null) || return 0\n"
           "    grep -o '\"id\":[0-9]*' <<<\"$json\" | cut -d: -f2\n"
           "    if [[ $1 == labels ]]; then\n"
           "        grep -o ',\"label\":\"\\([^\"\\\\]\\|\\\\.\\)*\"' <<<\"$json\" |\n"
           "            sed -e 's/^,\"label\":\"//' -e 's/\"$//' -e 's/\\\\\\(.\\)/\\1/g'\n"
           "    fi\n"
           "}\n"
           "\n"
           "# The saved results that start with the word being completed, quoted for the shell.\n"
        << function << "_results() {\n"
        << "    local line\n"
           "    while IFS= read -r line; do\n"
           "        [[ $line == \"$cur\"* ]] && COMPREPLY+=(\"$(printf '%q' \"$line\")\")\n"
           "    done < <("
        << function << "_saved \"$1\")\n"
        << "}\n"
           "\n"
        << function << "_files() {\n"
        << "    compopt -o filenames 2>/dev/null\n"
           "    local file\n"
           "    while IFS= read -r file; do COMPREPLY+=(\"$file\"); done < <(compgen -f -- "
           "\"$cur\")\n"
           "}\n"
           "\n"
        << function << "() {\n"
        << "    COMPREPLY=()\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev= before=\n"
           "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
           "    ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}\n"
           "    # \"--chart=sp\": bash splits the word at '=', the option is the word before it.\n"
           "    if [[ $cur == = ]]; then\n"
           "        cur=\n"
           "    elif [[ $prev == = ]]; then\n"
           "        prev=$before before=\n"
           "    fi\n"
           "    case $prev in\n"
           "        "
        << casePattern(ValueKind::files) << ")\n"
        << "            " << function
        << "_files; return 0 ;;\n"
           "        "
        << casePattern(ValueKind::savedResults) << ")\n"
        << "            " << function
        << "_results labels; return 0 ;;\n"
           "        "
        << casePattern(ValueKind::savedIds) << ")\n"
        << "            " << function
        << "_results ids; return 0 ;;\n"
           "        "
        << casePattern(ValueKind::savedResultsOrFiles) << ")\n"
        << "            " << function << "_results labels; " << function << "_files; return 0 ;;\n"
        << "        " << (otherValues.empty() ? "--no-such-option-of-this-kind" : otherValues)
        << ")\n"
           "            return 0 ;; # a number or a text of the user's\n"
           "    esac\n"
           "    # The second result of --compare.\n"
           "    case $before in\n"
           "        "
        << casePattern(ValueKind::savedResultsOrFiles) << ")\n"
        << "            if [[ $cur != -* ]]; then\n"
           "                "
        << function << "_results labels; " << function << "_files; return 0\n"
        << "            fi ;;\n"
           "    esac\n"
           "    if [[ $cur == -* || -z $cur ]]; then\n"
           "        local name\n"
           "        for name in "
        << allNames << "; do\n"
        << "            [[ $name == \"$cur\"* ]] && COMPREPLY+=(\"$name\")\n"
           "        done\n"
           "    fi\n"
           "    return 0\n"
           "}\n"
           "complete -F "
        << function << " " << program << "\n";
}

// Writes one helper that lists saved ids, then one complete command per option. The first
// command's -f turns file names off for the whole program, so options that take a file must turn
// them on again with -F.
void writeFish(std::ostream& out, std::string_view program,
               const std::vector<CompletedOption>& options) {
    out << "# fish completion for " << program
        << ", written at build time from its option table.\n"
           "function __"
        << functionName(program).substr(1) << "_saved\n"
        << "    command quorvex-run --history --json 2>/dev/null | string match -ar "
           "'\"id\":[0-9]+' | string replace '\"id\":' ''\n"
           "end\n"
           "complete -c "
        << program << " -f\n";
    for (const CompletedOption& entry : options) {
        out << "complete -c " << program;
        // Fish wants names without dashes: "--help" becomes "-l help" and "-h" becomes "-s h".
        // Putting all spellings in one command makes them one option to fish.
        for (const std::string& name : entry.option.names)
            out << (name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1));
        switch (entry.kind) {
        case ValueKind::none:
            // -x demands a value and offers no files; a flag must not get it, or fish would take
            // the next word as its value.
            if (entry.option.values > 0)
                out << " -x";
            break;
        case ValueKind::files:
            out << " -r -F";
            break;
        // Both kinds share the helper, which prints ids only, so labels are not suggested in fish.
        case ValueKind::savedIds:
        case ValueKind::savedResults:
            out << " -x -a '(__" << functionName(program).substr(1) << "_saved)'";
            break;
        case ValueKind::savedResultsOrFiles:
            out << " -r -F -a '(__" << functionName(program).substr(1) << "_saved)'";
            break;
        }
        out << '\n';
    }
}

} // namespace

// Starts from the runner's own option table, applies the changes given on the command line, then
// prints the script for the chosen shell on standard output. Returns 2 for wrong arguments and 1
// when the output could not be written.
int main(int argc, char* argv[]) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (arguments.size() < 2 || (arguments[0] != "bash" && arguments[0] != "fish")) {
        std::cerr << "usage: quorvex_completion_generator bash|fish PROGRAM [--without NAME,...] "
                     "[--with NAME[=VALUE]]...\n";
        return 2;
    }
    std::vector<CompletedOption> options;
    for (const RunnerOptionInfo& option : runnerOptionList())
        options.push_back({option, valueKindOf(option)});
    // Arguments come in pairs of a switch and its value, applied from left to right: a --without
    // can also remove what an earlier --with added, but not what a later one adds.
    for (std::size_t i = 2; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == "--without") {
            // Naming one spelling removes the whole option, its other spellings included.
            for (const std::string& name : splitAtCommas(arguments[i + 1]))
                std::erase_if(options, [&](const CompletedOption& entry) {
                    return isNamed(entry.option, name);
                });
        } else if (arguments[i] == "--with") {
            const std::string_view added = arguments[i + 1];
            // "--hosts=FILE" gives the name --hosts and a value called FILE, which valueKindOf
            // then completes with files. Without '=', equals is npos, substr takes the whole text
            // as the name, and the value fields keep their defaults.
            const std::size_t equals = added.find('=');
            RunnerOptionInfo option;
            option.names.emplace_back(added.substr(0, equals));
            if (equals != std::string_view::npos) {
                option.valueName = std::string(added.substr(equals + 1));
                option.values = 1;
            }
            options.push_back({option, valueKindOf(option)});
        } else {
            std::cerr << "quorvex_completion_generator: unknown argument " << arguments[i] << '\n';
            return 2;
        }
    }
    if (arguments[0] == "bash")
        writeBash(std::cout, arguments[1], options);
    else
        writeFish(std::cout, arguments[1], options);
    // Flushed before the stream is tested, so that a failure to write the last buffered text still
    // shows in the exit status.
    std::cout.flush();
    return std::cout ? 0 : 1;
}
