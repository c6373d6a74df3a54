#pragma once

#include "engine/ScalingSweep.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// --export-markdown: a result and a sweep as Markdown tables, to paste beside a change. All
// texts are ASCII, lines end in '\n'.

// A result JSON text as --json writes it (which must be one: resultFigures accepted it): the
// job's summary in one row, then its runs.
std::string resultMarkdown(std::string_view resultText);

// The sweep table, one row per finished thread count.
std::string sweepMarkdown(const SweepResult& sweep);
