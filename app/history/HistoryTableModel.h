#pragma once

#include "history/History.h"

#include <QAbstractTableModel>

#include <vector>

// The saved results as the history window's table shows them: one row per result, newest
// first, from the listing's small rows only (a result's JSON is read when it is shown or
// compared). Qt::DisplayRole gives the cell's text, sortRole the value to sort by.
class HistoryTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { id, savedAt, label, n, threads, runs, median, rate, machine, columns };
    static constexpr int sortRole = Qt::UserRole;
    static constexpr int machineKeyRole = Qt::UserRole + 1; // on every column

    explicit HistoryTableModel(QObject* parent = nullptr);

    void setEntries(std::vector<history::HistoryEntry> entries);
    const history::HistoryEntry& entry(int row) const { return entries_[std::size_t(row)]; }
    // Takes the rows of these ids out.
    void removeIds(const std::vector<std::int64_t>& ids);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<history::HistoryEntry> entries_;
};
