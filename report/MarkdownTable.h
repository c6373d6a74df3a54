#pragma once

#include <string>
#include <string_view>
#include <vector>

// A GitHub-flavoured Markdown table: the first column left-aligned, the others right-aligned
// (they hold numbers), as the text tables are.
class MarkdownTable {
public:
    // The header is this program's own text and goes in as it is.
    explicit MarkdownTable(std::vector<std::string> header);

    // Cells are plain text: markup characters and the column bar are escaped, line breaks and
    // other control characters become spaces.
    void addRow(const std::vector<std::string>& cells);
    std::string text() const;

private:
    std::string text_;
};

// text as plain text in Markdown, escaped as a table cell is.
std::string markdownText(std::string_view text);
