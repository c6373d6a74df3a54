/*
 * Serves a list of saved results to Qt views as a table of one row per result and one column per
 * figure. The rows live in entries_, replaced as a whole by setEntries or thinned by removeIds,
 * and both announce the change to the attached views and proxies around the edit. data answers
 * from the same entry in two forms, the cell's text and a raw value to sort by. The column numbers
 * come from the Column enum, which data and headerData must both follow.
 */
#include "app/history/HistoryTableModel.h"

#include "report/Format.h"

#include <algorithm>
#include <cmath>

HistoryTableModel::HistoryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void HistoryTableModel::setEntries(std::vector<history::HistoryEntry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

// Walks from the last row up, so that erasing a row leaves the numbers of the rows still to visit
// unchanged. Each row is announced on its own instead of resetting the model, so views can keep
// their selection and scroll position; ids that are not in the table are ignored.
void HistoryTableModel::removeIds(const std::vector<std::int64_t>& ids) {
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (std::find(ids.begin(), ids.end(), entries_[std::size_t(row)].id) == ids.end())
            continue;
        beginRemoveRows({}, row, row);
        entries_.erase(entries_.begin() + row);
        endRemoveRows();
    }
}

// A table has no rows below a cell, so a valid parent gets 0, as it does in columnCount.
int HistoryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Column::columns;
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const history::HistoryEntry& e = entries_[std::size_t(index.row())];
    const history::ResultFigures& f = e.figures;
    // Answered before the column is looked at, so any cell of a row gives the machine's key.
    if (role == machineKeyRole)
        return QString::fromStdString(history::machineKeyText(f.machine));
    if (role == Qt::TextAlignmentRole)
        return index.column() == label || index.column() == machine || index.column() == savedAt
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != sortRole)
        return {};
    const bool sorting = role == sortRole;
    // A result without a rate counts as infinity, so by value it sorts above each measured one.
    const double rateValue = f.permutationsPerSecond.value_or(HUGE_VAL);
    // Numbers go out as numbers for sorting: as text, 10 would come before 9. The text columns
    // give the same string for both roles.
    switch (index.column()) {
    case id:
        return sorting ? QVariant(qlonglong(e.id)) : QVariant(QString::number(e.id));
    case savedAt:
        return QString::fromStdString(e.savedAt);
    case label:
        return QString::fromStdString(e.label.value_or(""));
    case n:
        return sorting ? QVariant(f.n) : QVariant(QString::number(f.n));
    case threads:
        return sorting ? QVariant(f.threads) : QVariant(QString::number(f.threads));
    case runs:
        return sorting ? QVariant(f.runs) : QVariant(QString::number(f.runs));
    case median:
        return sorting ? QVariant(f.medianUs)
                       : QVariant(QString::fromStdString(millisecondsText(f.medianUs)));
    case rate:
        return sorting ? QVariant(rateValue)
                       : QVariant(QString::fromStdString(rateText(rateValue)));
    case machine:
        return QString::fromStdString(f.machine.cpuModel + ", " +
                                      std::to_string(f.machine.usableProcessors) + " usable");
    default:
        return {};
    }
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // In the order of the Column enum; a new column needs its entry here at the same position,
    // since section indexes this array directly.
    static const char* const headers[] = {"id",          "saved (UTC)",    "label",
                                          "N",           "threads",        "runs",
                                          "median (ms)", "permutations/s", "machine"};
    return section >= 0 && section < Column::columns ? QString(headers[section]) : QVariant();
}
