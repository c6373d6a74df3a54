/*
 * Builds the table as one growing string: the constructor writes the header and the alignment
 * line, and addRow appends a line for each row. text() can therefore be called at any point.
 */
#include "report/MarkdownTable.h"

namespace {

std::string row(const std::vector<std::string>& cells, bool escape) {
    std::string line = "|";
    // Appended piece by piece: g++ 12 misreads " " + temporary as an overlapping copy.
    for (const std::string& cell : cells) {
        line += ' ';
        line += escape ? markdownText(cell) : cell;
        line += " |";
    }
    line += '\n';
    return line;
}

} // namespace

std::string markdownText(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes are negative and would pass for control characters
        // below without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            escaped += ' ';
        else if (std::string_view("\\|*_`[]<>#~").find(c) != std::string_view::npos) {
            escaped += '\\';
            escaped += c;
        } else
            escaped += c;
    }
    return escaped;
}

MarkdownTable::MarkdownTable(std::vector<std::string> header) : text_(row(header, false)) {
    // The alignment line needs as many cells as the header, or Markdown does not see a table.
    text_ += "|";
    for (std::size_t c = 0; c < header.size(); ++c)
        text_ += c == 0 ? ":---|" : "---:|";
    text_ += "\n";
}

void MarkdownTable::addRow(const std::vector<std::string>& cells) {
    text_ += row(cells, true);
}

std::string MarkdownTable::text() const {
    return text_;
}
