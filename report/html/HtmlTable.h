#pragma once

#include <optional>
#include <string>
#include <vector>

namespace html {

// A table with a header row; cell texts are escaped here. A number cell is right-aligned and may
// carry its unrounded value, which the sorting script orders by.
struct Cell {
    std::string text;
    bool number = false;
    std::optional<double> sortValue = {};
};
Cell numberCell(std::string text, std::optional<double> sortValue = std::nullopt);

class Table {
public:
    explicit Table(std::vector<std::string> headers, bool sortable = false);
    void addRow(std::vector<Cell> cells);
    std::size_t rows() const { return rows_; }
    std::string html(const std::optional<std::string>& caption = std::nullopt) const;

private:
    std::vector<std::string> headers_;
    bool sortable_;
    std::string body_;
    std::size_t rows_ = 0;
};

// A table of name and value rows, the names as row headers.
std::string factsTable(const std::vector<std::pair<std::string, std::string>>& facts);

} // namespace html
