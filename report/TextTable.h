#pragma once

#include <string>
#include <vector>

// A plain-text table: the first column left-aligned, the others right-aligned (they hold
// numbers), columns two spaces apart, each line indented by indent spaces.
class TextTable {
public:
    explicit TextTable(std::vector<std::string> header, std::size_t indent = 2);

    void addRow(std::vector<std::string> cells);
    std::string text() const;

private:
    std::size_t indent_;
    std::vector<std::vector<std::string>> rows_; // the header first
};
