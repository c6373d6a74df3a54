/*
 * Builds HTML tables as strings. A Table turns each row into markup as it is added and keeps that
 * text with a row count, so html() only puts the head and frame around it and can be called again
 * after more rows. Texts are escaped on the way in, so callers pass plain text and must not escape
 * it first.
 */
#include "report/html/HtmlTable.h"

#include "report/html/HtmlText.h"

#include <cstdio>

namespace html {

Cell numberCell(std::string text, std::optional<double> sortValue) {
    return {std::move(text), true, sortValue};
}

Table::Table(std::vector<std::string> headers, bool sortable)
    : headers_(std::move(headers)), sortable_(sortable) {}

void Table::addRow(std::vector<Cell> cells) {
    body_ += "<tr>";
    for (const Cell& cell : cells) {
        body_ += cell.number ? "<td class=\"num\"" : "<td";
        // Tests for presence, not value, so a sort value of 0 is still written. Seventeen
        // significant digits are enough to give back the same double.
        if (cell.sortValue) {
            char value[40];
            std::snprintf(value, sizeof value, "%.17g", *cell.sortValue);
            body_ += " data-v=\"";
            body_ += value;
            body_ += '"';
        }
        body_ += '>';
        body_ += escaped(cell.text);
        body_ += "</td>";
    }
    body_ += "</tr>\n";
    ++rows_;
}

std::string Table::html(const std::optional<std::string>& caption) const {
    std::string out = sortable_ ? "<table class=\"sortable\">\n" : "<table>\n";
    if (caption)
        out += "<caption>" + escaped(*caption) + "</caption>\n";
    out += "<thead><tr>";
    for (const std::string& header : headers_)
        out += "<th scope=\"col\">" + escaped(header) + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    out += body_;
    out += "</tbody>\n</table>\n";
    return out;
}

std::string factsTable(const std::vector<std::pair<std::string, std::string>>& facts) {
    std::string out = "<table>\n<tbody>\n";
    for (const auto& [name, value] : facts)
        out += "<tr><th scope=\"row\">" + escaped(name) + "</th><td>" + escaped(value) +
               "</td></tr>\n";
    out += "</tbody>\n</table>\n";
    return out;
}

} // namespace html
