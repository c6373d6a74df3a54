/*
 * Collects rows of strings, the header being the first, and lays them out in two passes: one finds
 * the widest cell of each column, the next pads the cells to that width.
 */
#include "report/TextTable.h"

#include <algorithm>

TextTable::TextTable(std::vector<std::string> header, std::size_t indent) : indent_(indent) {
    rows_.push_back(std::move(header));
}

void TextTable::addRow(std::vector<std::string> cells) {
    rows_.push_back(std::move(cells));
}

std::string TextTable::text() const {
    std::vector<std::size_t> widths;
    for (const auto& row : rows_) {
        // Rows may differ in length: the list only grows, and a new column starts at width 0.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    }
    std::string text;
    for (const auto& row : rows_) {
        std::string line(indent_, ' ');
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string padding(widths[c] - row[c].size(), ' ');
            if (c > 0)
                line += "  ";
            line += c == 0 ? row[c] + padding : padding + row[c];
        }
        // On a line of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + '\n';
    }
    return text;
}
