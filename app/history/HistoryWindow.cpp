/*
 * Shows the saved results of one history in a table, with a text pane and two charts below. The
 * listing is read into the model by reload and reaches the table through a filtering and sorting
 * proxy, so row numbers taken from the view must be mapped back before they index the model. The
 * actions that need more than the listing open the history anew by its path, work on the selected
 * rows and report failures in the status line. A change of filter or a deletion also refreshes the
 * count and the rate chart, which are both computed from the rows the proxy lets through.
 */
#include "app/history/HistoryWindow.h"

#include "history/Comparison.h"
#include "history/HistoryPath.h"
#include "history/HtmlPages.h"
#include "platform/OutputFile.h"
#include "report/ResultReport.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScatterSeries>
#include <QScreen>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <map>
#include <set>

namespace {

// The rows whose N and machine the filter lets through.
class HistoryFilter final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Replaces both conditions at once, so the rows are judged again one time and not once per
    // condition. nullopt switches a condition off.
    void setFilter(std::optional<std::uint32_t> n, std::optional<QString> machineKey) {
        beginFilterChange();
        n_ = n;
        machineKey_ = std::move(machineKey);
        endFilterChange();
    }
    const std::optional<std::uint32_t>& n() const { return n_; }
    const std::optional<QString>& machineKey() const { return machineKey_; }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
        // The cast holds because the constructor of HistoryWindow sets a HistoryTableModel as the
        // source. The row passed in is a source row, so it indexes the model without mapping.
        const auto& model = static_cast<const HistoryTableModel&>(*sourceModel());
        const history::HistoryEntry& entry = model.entry(row);
        if (n_ && entry.figures.n != *n_)
            return false;
        return !machineKey_ || QString::fromStdString(
                                   history::machineKeyText(entry.figures.machine)) == *machineKey_;
    }

private:
    // Qt 6.4 has invalidateFilter only; later ones prefer the begin/end pair.
    void beginFilterChange() {}
    // Has to run after the new conditions are stored, since it makes the proxy ask
    // filterAcceptsRow again.
    void endFilterChange() { invalidateFilter(); }

    std::optional<std::uint32_t> n_;
    std::optional<QString> machineKey_;
};

// Gives either the opened history or the error already turned into text for the status line.
// Callers keep the result in a local variable, so the window holds no History object between two
// actions.
std::variant<history::History, QString> openHistory(const std::string& path) {
    auto opened = history::History::open(path, false);
    if (auto* error = std::get_if<history::HistoryError>(&opened))
        return QString::fromStdString(error->text());
    return std::move(std::get<history::History>(opened));
}

// removeAllSeries deletes the series; a removed axis is handed back to be deleted.
void clearChart(QChart& chart) {
    // The series go first, while the axes they are attached to still exist. removeAxis passes
    // ownership to the caller, so without the delete each redraw would leak its axes.
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
}

// The rate axis in an SI unit that keeps its labels short.
struct RateUnit {
    double divisor;
    QString title;
};
// Picks the largest unit that the highest rate reaches: 2,500,000 gives the divisor 1e6, so the
// axis shows 2.5 under "M perm/s". Rates below 1,000 stay undivided. The caller must divide the
// points by the same divisor.
RateUnit rateUnitFor(double highest) {
    // Short, so that the title stands whole beside a low plot.
    if (highest >= 1e9)
        return {1e9, QStringLiteral("G perm/s")};
    if (highest >= 1e6)
        return {1e6, QStringLiteral("M perm/s")};
    if (highest >= 1e3)
        return {1e3, QStringLiteral("k perm/s")};
    return {1, QStringLiteral("perm/s")};
}

QDateTime savedMoment(const std::string& savedAt) {
    return QDateTime::fromString(QString::fromStdString(savedAt), Qt::ISODate);
}

} // namespace

// Builds the widgets, wires them and loads the listing. The model and the proxy get this window as
// parent; the charts pass to their chart views, and the other widgets get their parent when they
// are put into the layout or the tabs.
HistoryWindow::HistoryWindow(std::string path, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), model_(new HistoryTableModel(this)),
      filter_(new HistoryFilter(this)), nFilter_(new QComboBox), machineFilter_(new QComboBox),
      table_(new QTableView), status_(new QLabel), count_(new QLabel), tabs_(new QTabWidget),
      text_(new QPlainTextEdit), runTimesChart_(new QChart), rateChart_(new QChart),
      showButton_(new QPushButton(tr("&Show"))), compareButton_(new QPushButton(tr("C&ompare"))),
      deleteButton_(new QPushButton(tr("&Delete"))), copyButton_(new QPushButton(tr("&Copy"))),
      exportButton_(new QPushButton(tr("&Export\u2026"))),
      closeButton_(new QPushButton(tr("C&lose"))) {
    filter_->setSourceModel(model_);
    // Sorting compares the raw values of sortRole, not the cell texts; as text, id 9 would stand
    // above id 10 in the descending order set below.
    filter_->setSortRole(HistoryTableModel::sortRole);
    table_->setModel(filter_);
    table_->setSortingEnabled(true);
    table_->sortByColumn(HistoryTableModel::id, Qt::DescendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->verticalHeader()->hide();
    // Fixed row heights: the view then never measures ten thousand rows.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Columns are sized to what the first hundred rows hold, never by reading ten thousand; a
    // cell that is still cut shows its whole text as a tooltip.
    table_->horizontalHeader()->setResizeContentsPrecision(100);
    // Tooltip events arrive at the viewport and not at the table itself, so eventFilter has to
    // watch the viewport.
    table_->viewport()->installEventFilter(this);
    count_->setObjectName(QStringLiteral("historyCount"));
    status_->setWordWrap(true);
    text_->setReadOnly(true);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    runTimesChart_->setTitle(tr("Run times of the compared results"));
    rateChart_->setTitle(tr("Permutations per second over time, per machine and N"));
    auto* runTimesView = new QChartView(runTimesChart_);
    auto* rateView = new QChartView(rateChart_);
    // Tall enough for whole axis titles and readable labels.
    for (QChartView* view : {runTimesView, rateView}) {
        view->setMinimumHeight(minimumChartHeight);
        view->setRenderHint(QPainter::Antialiasing);
    }
    rateChart_->legend()->setAlignment(Qt::AlignRight);
    runTimesChart_->legend()->setAlignment(Qt::AlignRight);
    tabs_->addTab(text_, tr("Details"));
    tabs_->addTab(runTimesView, tr("Run times"));
    tabs_->addTab(rateView, tr("Over time"));

    connect(showButton_, &QPushButton::clicked, this, &HistoryWindow::showSelected);
    connect(compareButton_, &QPushButton::clicked, this, &HistoryWindow::compareSelected);
    connect(deleteButton_, &QPushButton::clicked, this, &HistoryWindow::askAndDelete);
    connect(copyButton_, &QPushButton::clicked, this, &HistoryWindow::copySelected);
    connect(exportButton_, &QPushButton::clicked, this, &HistoryWindow::askAndExport);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    // The "all" entries carry no data, so their currentData is invalid and becomes nullopt, which
    // means no condition. The other entries carry the N or the machine key as data.
    const auto applyFilters = [this] {
        const QVariant n = nFilter_->currentData();
        const QVariant machine = machineFilter_->currentData();
        setFilter(n.isValid() ? std::optional<std::uint32_t>(n.toUInt()) : std::nullopt,
                  machine.isValid() ? std::optional<QString>(machine.toString()) : std::nullopt);
    };
    // activated fires only when the user picks an entry, so fillFilters can clear and refill the
    // boxes without a filter change for each item it adds.
    connect(nFilter_, &QComboBox::activated, this, applyFilters);
    connect(machineFilter_, &QComboBox::activated, this, applyFilters);

    auto* filters = new QHBoxLayout;
    auto* nLabel = new QLabel(tr("&N:"));
    nLabel->setBuddy(nFilter_);
    auto* machineLabel = new QLabel(tr("&Machine:"));
    machineLabel->setBuddy(machineFilter_);
    filters->addWidget(nLabel);
    filters->addWidget(nFilter_);
    filters->addWidget(machineLabel);
    filters->addWidget(machineFilter_, 1);
    // The Delete key deletes the selection as the button does, asking first.
    auto* deleteKey = new QShortcut(QKeySequence::Delete, table_);
    // Limits the key to the table and its children, so Delete pressed in another part of the
    // window does not ask to delete results.
    deleteKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(deleteKey, &QShortcut::activated, this, &HistoryWindow::askAndDelete);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button :
         {showButton_, compareButton_, deleteButton_, copyButton_, exportButton_})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    // The table and the tabs have the same stretch and so share the spare height evenly.
    layout->addWidget(table_, 3);
    layout->addWidget(count_);
    layout->addWidget(status_);
    layout->addWidget(tabs_, 3);
    layout->addLayout(buttons);
    setWindowTitle(tr("History"));
    QSize natural(900, 640);
    if (const QScreen* shown = screen()) // the frame's room allowed for
        natural = natural.boundedTo(shown->availableGeometry().size() - QSize(16, 48));
    resize(natural);
    // Comes last because it fills the table, the filter boxes, the count and the rate chart, all
    // of which must exist by then.
    reload();
}

// Replaces the listing with what the history holds now. When opening or listing fails, the table
// is emptied and the error takes the place of the path in the status line. Both outcomes go on to
// fillFilters, so the boxes, the count and the chart match the table in either case. The filters
// return to "all" and the selection is lost, since the model is reset.
void HistoryWindow::reload() {
    auto opened = openHistory(path_);
    if (const auto* error = std::get_if<QString>(&opened)) {
        model_->setEntries({});
        status_->setText(*error);
    } else {
        auto entries = std::get<history::History>(opened).entries();
        if (const auto* error = std::get_if<history::HistoryError>(&entries)) {
            model_->setEntries({});
            status_->setText(QString::fromStdString(error->text()));
        } else {
            model_->setEntries(std::move(std::get<std::vector<history::HistoryEntry>>(entries)));
            status_->setText(QString::fromStdString(path_));
        }
    }
    // Needs the new entries in the model, because the choices are collected from them.
    fillFilters();
    table_->resizeColumnsToContents();
}

// Offers each N and each machine that occurs in the listing once; the sets drop duplicates and put
// them in rising order. It reads the model and not the proxy, so the filter in force does not
// narrow the choices. Ends by lifting both conditions, to agree with the boxes, which now stand on
// "all".
void HistoryWindow::fillFilters() {
    std::set<std::uint32_t> ns;
    std::set<QString> machines;
    for (int row = 0; row < model_->rowCount(); ++row) {
        ns.insert(model_->entry(row).figures.n);
        machines.insert(
            QString::fromStdString(history::machineKeyText(model_->entry(row).figures.machine)));
    }
    nFilter_->clear();
    nFilter_->addItem(tr("all"));
    for (const std::uint32_t n : ns)
        nFilter_->addItem(QString::number(n), n);
    machineFilter_->clear();
    machineFilter_->addItem(tr("all"));
    for (const QString& machine : machines)
        machineFilter_->addItem(machine, machine);
    setFilter(std::nullopt, std::nullopt);
}

// Draws the rate chart from scratch: collects the points per line, finds the extremes over all
// lines, picks the unit from the highest rate, and only then creates the axes and series. It reads
// the proxy's rows, so it must run after the filter or the model has changed.
void HistoryWindow::fillRateChart() {
    clearChart(*rateChart_);
    // One line per machine and N, of the rows that the filters let through, oldest first.
    std::map<std::pair<QString, std::uint32_t>, QList<QPointF>> lines;
    for (int shown = 0; shown < filter_->rowCount(); ++shown) {
        const int row = filter_->mapToSource(filter_->index(shown, 0)).row();
        const history::HistoryEntry& entry = model_->entry(row);
        // A result without a rate has no point; a machine and N with no other results get no line
        // at all.
        if (!entry.figures.permutationsPerSecond)
            continue;
        const QString machine = QString::fromStdString(
            entry.figures.machine.cpuModel + ", " +
            std::to_string(entry.figures.machine.usableProcessors) + " usable");
        lines[{machine, entry.figures.n}].append(
            QPointF(double(savedMoment(entry.savedAt).toMSecsSinceEpoch()),
                    *entry.figures.permutationsPerSecond));
    }
    // These starting values stand only when there are no points, and then give the empty chart a
    // usable range. The first point overwrites all four; otherwise the 0 in earliest would stretch
    // the time axis back to 1970.
    double lowest = 0, highest = 1, earliest = 0, latest = 1;
    bool first = true;
    for (auto& [key, points] : lines) {
        // The proxy delivers the rows in the table's current sort order, and a line series joins
        // its points in the order given, so they are put in order of time here.
        std::sort(points.begin(), points.end(),
                  [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        for (const QPointF& point : points) {
            earliest = first ? point.x() : std::min(earliest, point.x());
            latest = first ? point.x() : std::max(latest, point.x());
            lowest = first ? point.y() : std::min(lowest, point.y());
            highest = first ? point.y() : std::max(highest, point.y());
            first = false;
        }
    }
    // The rate in thousands, millions, … so that its labels stay short.
    const RateUnit unit = rateUnitFor(highest);
    auto* time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("yyyy-MM-dd hh:mm"));
    time->setTitleText(tr("saved (UTC)"));
    time->setTickCount(4);
    auto* rate = new QValueAxis;
    rate->setTitleText(unit.title);
    // One decimal below 10, none from there on: 2.5 is labelled "2.5", while 25 is labelled "25".
    rate->setLabelFormat(highest / unit.divisor < 10 ? QStringLiteral("%.1f")
                                                     : QStringLiteral("%.0f"));
    // The axes must belong to the chart before a series is attached to them, and so must each
    // series, which is why addSeries precedes attachAxis below.
    rateChart_->addAxis(time, Qt::AlignBottom);
    rateChart_->addAxis(rate, Qt::AlignLeft);
    for (auto& [key, points] : lines) {
        auto* series = new QLineSeries;
        series->setName(tr("N = %1, %2").arg(key.second).arg(key.first));
        // Lines of 200 points or more are drawn without markers.
        series->setPointsVisible(points.size() < 200);
        // Scales the points in place to the unit on the axis title. The extremes were taken before
        // this and are still in permutations per second.
        for (QPointF& point : points)
            point.setY(point.y() / unit.divisor);
        series->replace(points);
        rateChart_->addSeries(series);
        series->attachAxis(time);
        series->attachAxis(rate);
    }
    // With a single moment the range would have no width, so it is widened by 60,000 ms, one
    // minute.
    time->setRange(
        QDateTime::fromMSecsSinceEpoch(qint64(earliest)),
        QDateTime::fromMSecsSinceEpoch(qint64(latest == earliest ? latest + 60'000 : latest)));
    // Starts at 0 and leaves 5 % above the highest point: a highest rate of 2.5 M gives an upper
    // end of 2.625. applyNiceNumbers then moves the ends and ticks to round values.
    rate->setRange(0, highest / unit.divisor * 1.05);
    rate->applyNiceNumbers();
}

// Sets the model's row count beside the proxy's, so it has to be called after each change to
// either. The numbers are grouped in the English way whatever the system's locale.
void HistoryWindow::showCount() {
    const QLocale english(QLocale::English);
    const int saved = model_->rowCount();
    count_->setText(
        (saved == 1 ? tr("1 saved result") : tr("%1 saved results").arg(english.toString(saved))) +
        tr(", %1 shown").arg(english.toString(filter_->rowCount())));
}

void HistoryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Measured again once shown: only now has the table its style's fonts and margins.
    table_->resizeColumnsToContents();
}

void HistoryWindow::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is masked out so that it does not matter; with Shift, Ctrl or another
    // modifier held, Escape goes on to the base class.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event) {
    // A cut cell's whole text as its tooltip; none for a cell that shows whole.
    if (watched == table_->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = table_->indexAt(help->pos());
        const QString text = index.data(Qt::DisplayRole).toString();
        // Takes 8 pixels off for the cell's margins: in a column 100 pixels wide, a text of 95
        // counts as cut and gets its tooltip. Over no cell the index is invalid and a tooltip
        // still open is hidden.
        const int room = table_->visualRect(index).width() - 8;
        if (index.isValid() && table_->fontMetrics().horizontalAdvance(text) > room)
            QToolTip::showText(help->globalPos(), text, table_->viewport());
        else
            QToolTip::hideText();
        // The tooltip event is used up here, so the view does not handle it a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Maps each selected row through the proxy to the model, so the numbers fit model_->entry whatever
// the sort and filter. They hold only until the model's rows change.
std::vector<int> HistoryWindow::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows.push_back(filter_->mapToSource(index).row());
    return rows;
}

// The one way in for a new filter, from the boxes, from fillFilters and from callers outside. The
// proxy is updated first, as the count and the chart read its rows.
void HistoryWindow::setFilter(std::optional<std::uint32_t> n, std::optional<QString> machineKey) {
    static_cast<HistoryFilter*>(filter_)->setFilter(n, std::move(machineKey));
    showCount();
    fillRateChart();
}

QString HistoryWindow::text() const {
    return text_->toPlainText();
}

// Rebuilds the Details text of the one selected result from its stored JSON: the JSON is parsed,
// replayed into the parts of a job, and made into a record for detailsText. A failure on the way
// ends with a message in the status line and leaves the text pane as it was.
void HistoryWindow::showSelected() {
    const std::vector<int> rows = selectedRows();
    if (rows.size() != 1) {
        status_->setText(tr("Select one result to show."));
        return;
    }
    auto opened = openHistory(path_);
    if (const auto* error = std::get_if<QString>(&opened)) {
        status_->setText(*error);
        return;
    }
    const std::int64_t id = model_->entry(rows.front()).id;
    const auto json = std::get<history::History>(opened).resultJson(id);
    if (const auto* error = std::get_if<history::HistoryError>(&json)) {
        status_->setText(QString::fromStdString(error->text()));
        return;
    }
    const auto& text = std::get<std::optional<std::string>>(json);
    // With exceptions switched off, malformed JSON gives a discarded value instead of throwing;
    // replayResult receives it and reports problems as text.
    auto replayed = history::replayResult(nlohmann::json::parse(text.value_or(""), nullptr, false));
    if (const auto* problem = std::get_if<std::string>(&replayed)) {
        status_->setText(tr("Result %1 is %2").arg(id).arg(QString::fromStdString(*problem)));
        return;
    }
    history::ReplayedResult& r = std::get<history::ReplayedResult>(replayed);
    const ResultRecord record = makeResultRecord(std::move(r.job), r.processors,
                                                 std::move(r.permutations), std::move(r.machine));
    text_->setPlainText(QString::fromStdString(detailsText(record)));
    tabs_->setCurrentWidget(text_);
}

// Compares the two selected results and shows the outcome twice, as text and as strips of run
// times. Both results are read and checked before anything on screen changes, so a failure leaves
// the previous comparison in place.
void HistoryWindow::compareSelected() {
    const std::vector<int> rows = selectedRows();
    if (rows.size() != 2) {
        status_->setText(tr("Select two results to compare."));
        return;
    }
    auto opened = openHistory(path_);
    if (const auto* error = std::get_if<QString>(&opened)) {
        status_->setText(*error);
        return;
    }
    history::History& saved = std::get<history::History>(opened);
    // The older one is A, the baseline.
    std::vector<const history::HistoryEntry*> chosen = {&model_->entry(rows[0]),
                                                        &model_->entry(rows[1])};
    // A is the smaller id, whatever the sort order of the table or the order of selection: rows
    // with ids 12 and 7 give A = 7 and B = 12.
    if (chosen[0]->id > chosen[1]->id)
        std::swap(chosen[0], chosen[1]);
    std::vector<history::ComparisonSide> sides;
    for (const history::HistoryEntry* entry : chosen) {
        const auto json = saved.resultJson(entry->id);
        if (const auto* error = std::get_if<history::HistoryError>(&json)) {
            status_->setText(QString::fromStdString(error->text()));
            return;
        }
        auto figures =
            history::resultFiguresOfText(std::get<std::optional<std::string>>(json).value_or(""));
        if (const auto* problem = std::get_if<std::string>(&figures)) {
            status_->setText(
                tr("Result %1 is %2").arg(entry->id).arg(QString::fromStdString(*problem)));
            return;
        }
        history::ComparisonSide side;
        side.id = entry->id;
        side.label = entry->label;
        // The name is the id, followed by the label in quotes when there is one, such as 7
        // "before".
        side.name = std::to_string(entry->id) + (entry->label ? " \"" + *entry->label + "\"" : "");
        side.figures = std::move(std::get<history::ResultFigures>(figures));
        sides.push_back(std::move(side));
    }
    const history::Comparison comparison =
        history::compareResults(std::move(sides[0]), std::move(sides[1]));
    text_->setPlainText(QString::fromStdString(history::comparisonText(comparison)));

    // Each side's runs as a strip of points: A at 0, B at 1.
    clearChart(*runTimesChart_);
    auto* sideAxis = new QValueAxis;
    // Half a unit of room on either side of 0 and 1 keeps the strips off the edges. The numbers
    // would mean nothing to the reader, so the labels are blanked and the legend names the sides.
    sideAxis->setRange(-0.5, 1.5);
    sideAxis->setTickCount(2);
    sideAxis->setLabelFormat(QStringLiteral(" "));
    auto* timeAxis = new QValueAxis;
    timeAxis->setTitleText(tr("run time (ms)"));
    runTimesChart_->addAxis(sideAxis, Qt::AlignBottom);
    runTimesChart_->addAxis(timeAxis, Qt::AlignLeft);
    double highest = 0;
    // Taken from the comparison, because the entries of sides were moved into it and no longer
    // hold the figures.
    const std::pair<const history::ComparisonSide*, double> strips[] = {{&comparison.baseline, 0},
                                                                        {&comparison.contender, 1}};
    for (const auto& [side, x] : strips) {
        auto* series = new QScatterSeries;
        series->setName((x == 0 ? "A: " : "B: ") + QString::fromStdString(side->name));
        series->setMarkerSize(9);
        for (const double timeUs : side->figures.runTimesUs) {
            // Run times are stored in microseconds and drawn in milliseconds: 2,500 becomes 2.5.
            series->append(x, timeUs / 1000);
            highest = std::max(highest, timeUs / 1000);
        }
        runTimesChart_->addSeries(series);
        series->attachAxis(sideAxis);
        series->attachAxis(timeAxis);
    }
    // Leaves a tenth of room above the slowest run; the 0.001 keeps the range from being empty
    // when highest is 0, as it is without runs.
    timeAxis->setRange(0, highest * 1.1 + 0.001);
    tabs_->setCurrentWidget(text_);
}

// Writes the rows the filters let through, not the selection, and uses the listing already in the
// model without opening the history. The entries are copied so that they can be sorted without
// touching the table.
std::optional<QString> HistoryWindow::exportPage(const QString& file) const {
    // Newest first, as the runner's --history lists them, whatever the table's sort.
    std::vector<history::HistoryEntry> listed;
    for (int row = 0; row < filter_->rowCount(); ++row)
        listed.push_back(model_->entry(filter_->mapToSource(filter_->index(row, 0)).row()));
    std::sort(listed.begin(), listed.end(),
              [](const auto& a, const auto& b) { return a.id > b.id; });
    // Names the active conditions for the page, such as "N = 12, machine …"; with no condition the
    // page gets nullopt instead of an empty text.
    const auto& filter = static_cast<const HistoryFilter&>(*filter_);
    QStringList filters;
    if (filter.n())
        filters.append("N = " + QString::number(*filter.n()));
    if (filter.machineKey())
        filters.append("machine " + *filter.machineKey());
    const std::string page = history::historyHtmlPage(
        listed, path_,
        filters.isEmpty() ? std::nullopt
                          : std::optional<std::string>(filters.join(", ").toStdString()));
    if (const auto error = platform::replaceFile(file.toStdString(), page))
        return tr("Could not write \"%1\": %2").arg(file, QString::fromStdString(*error));
    return std::nullopt;
}

void HistoryWindow::askAndExport() {
    const QString file =
        QFileDialog::getSaveFileName(this, tr("Export"), "history.html", tr("HTML page (*.html)"));
    // An empty name means the dialog was cancelled, and the status line stays as it was.
    if (file.isEmpty())
        return;
    if (const auto error = exportPage(file))
        status_->setText(*error);
    else
        status_->setText(tr("Wrote %1").arg(file));
}

// Forgets the selected results one by one in the history, then takes out of the table just those
// that were forgotten. The filters and the rest of the listing stay, since nothing is read again.
void HistoryWindow::deleteSelected() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    auto opened = openHistory(path_);
    if (const auto* error = std::get_if<QString>(&opened)) {
        status_->setText(*error);
        return;
    }
    std::vector<std::int64_t> ids;
    for (const int row : rows) {
        const std::int64_t id = model_->entry(row).id;
        const auto forgotten = std::get<history::History>(opened).forget(id);
        if (const auto* error = std::get_if<history::HistoryError>(&forgotten)) {
            status_->setText(QString::fromStdString(error->text()));
            // Stops at the first failure but keeps what was done: if the second of three fails,
            // the first is gone from history and table, and the other two remain in the table.
            break;
        }
        ids.push_back(id);
    }
    // Done after the loop, because removing rows earlier would shift the row numbers still to be
    // used.
    model_->removeIds(ids);
    showCount();
    fillRateChart();
}

// Serves both the button and the Delete key. With nothing selected it returns without asking, and
// any answer other than Yes leaves the results alone.
void HistoryWindow::askAndDelete() {
    const std::size_t count = selectedRows().size();
    if (count == 0)
        return;
    if (QMessageBox::question(this, tr("History"),
                              tr("Delete %n saved result(s)?", nullptr, int(count))) ==
        QMessageBox::Yes)
        deleteSelected();
}

// Copies the columns as the table displays them, in the model's column order. The header line is
// written first, so with nothing selected the clipboard gets the header alone.
void HistoryWindow::copySelected() {
    QString cells;
    for (int column = 0; column < model_->columnCount(); ++column)
        cells += (column > 0 ? "\t" : "") +
                 model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    cells += '\n';
    for (const int row : selectedRows()) {
        for (int column = 0; column < model_->columnCount(); ++column) {
            if (column > 0)
                cells += '\t';
            cells += model_->data(model_->index(row, column), Qt::DisplayRole).toString();
        }
        cells += '\n';
    }
    QApplication::clipboard()->setText(cells);
}

// Looks for an open window among the owner's direct children, which is why a new one is given the
// owner as parent. An open window is read again before it is raised, which also sets its filters
// back to "all".
void openHistoryWindow(QWidget* owner) {
    if (auto* open = owner->findChild<HistoryWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
        open->reload();
        open->raise();
        open->activateWindow();
        return;
    }
    const auto path = history::historyPath();
    if (const auto* error = std::get_if<history::HistoryError>(&path)) {
        QMessageBox::warning(owner, QObject::tr("History"), QString::fromStdString(error->text()));
        return;
    }
    auto* window = new HistoryWindow(std::get<std::string>(path), owner);
    window->setWindowFlag(Qt::Window); // a window of its own, not a child widget of the dialog
    // Closing must delete the window: one that was merely hidden would still be found as a child
    // by the next call, and raise() does not show a hidden window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}
