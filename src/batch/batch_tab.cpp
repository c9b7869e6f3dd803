/*
 * Builds the batch tab's widgets and keeps them in step with the batch panel that the host owns.
 * Typed text goes out through the enterField and enterSheetValue callbacks, and the buttons go to
 * the BatchScreen. refresh then copies the panel back into every widget. The panel is held by
 * reference, so widgets only show a change once refresh runs; the tab calls it itself after a
 * double-click search. A double-click on the serial or specification field asks the screen for a
 * list, and placeList shows a list widget in the field's place until the screen reports it hidden.
 */
#include "batch/batch_tab.h"

#include "ui_text/ui_text.h"

#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace varnot {

namespace {

// There are 1440 twips and 96 pixels to an inch. For example, List1's 1500 × 2500 twips become 100
// × 166 pixels after truncation.
constexpr double kTwip = 96.0 / 1440;  // pixels per twip
// The lists over their fields (twips): List1 1500 × 2500, List2 1500 × 2000.
constexpr int kSerialListWidth = 1500, kSerialListHeight = 2500, kSpecListWidth = 1500, kSpecListHeight = 2000;

// The button is created without a parent; the layout it is added to takes ownership.
QPushButton* button(const QString& text, const char* name) {
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

// panel_ and chooseDate_ are read from host before host is moved into screen_. The header declares
// them before screen_, and that order must stay.
BatchTab::BatchTab(BatchHost host, std::function<void(BatchField, const QString&)> enterField,
                   std::function<void(int, SheetValue, const QString&)> enterSheetValue, QWidget* parent)
    : QWidget(parent),
      panel_(host.panel),
      chooseDate_(host.chooseDate),
      screen_(std::move(host)),
      enterField_(std::move(enterField)) {
    auto* outer = new QVBoxLayout(this);
    auto* whole = new QGroupBox(QStringLiteral("整体参数"));
    auto* form = new QGridLayout(whole);
    // These are indexed by BatchField value, so kBatchFieldCount must not exceed these nine names.
    static const char* const kNames[] = {"txtWhole", "txtWhole1", "VFText", "txtWhole3", "txtWhole4",
                                         "txtWhole5", "txtWhole6", "txtWhole7", "txtWhole8"};
    for (int i = 0; i < kBatchFieldCount; ++i) {
        const auto f = static_cast<BatchField>(i);
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(kNames[i]));
        // textEdited fires only on the operator's edits, not on setText, so rewriting the field
        // here does not loop. The field then shows what the console made of the text, and the
        // cursor keeps its column even if the text grew.
        connect(edit, &QLineEdit::textEdited, this, [this, f, edit](const QString& t) {
            enterField_(f, t);
            const int at = edit->cursorPosition();
            edit->setText(panel_.field(f));
            edit->setCursorPosition(at);
        });
        edits_[std::size_t(i)] = edit;
        // There are five fields per row, each a label then its edit. For example, field 7 goes to
        // row 1, columns 4 and 5, so fields 5 to 8 leave columns 8 and 9 of row 1 for the date.
        form->addWidget(new QLabel(QString::fromUtf8(batchFieldCaption(f))), i / 5, 2 * (i % 5));
        form->addWidget(edit, i / 5, 2 * (i % 5) + 1);
    }
    date_ = new QDateEdit;
    date_->setObjectName(QStringLiteral("DTPicker1"));
    date_->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    date_->setCalendarPopup(true);
    // dateChanged also fires when refresh calls setDate, so a refreshed date reaches chooseDate_
    // as well.
    connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (chooseDate_) chooseDate_(d);
    });
    form->addWidget(new QLabel(QStringLiteral("日期：")), 1, 8);
    form->addWidget(date_, 1, 9);
    auto* commands = new QHBoxLayout;
    QPushButton* open = button(QStringLiteral("打开"), "openBatch");
    QPushButton* save = button(QStringLiteral("保存"), "saveBatch");
    QPushButton* remove = button(QStringLiteral("删除"), "deleteBatch");
    connect(open, &QPushButton::clicked, this, [this] { screen_.open(); });
    connect(save, &QPushButton::clicked, this, [this] { screen_.saveBatch(); });
    connect(remove, &QPushButton::clicked, this, [this] { screen_.deleteBatch(); });
    for (QPushButton* b : {open, save, remove}) commands->addWidget(b);
    commands->addStretch();
    // The command row fills row 2 across all ten columns.
    form->addLayout(commands, 2, 0, 1, 10);
    outer->addWidget(whole);

    auto* sheets = new QGroupBox(QStringLiteral("单片参数"));
    auto* sheetForm = new QGridLayout(sheets);
    const char* valueCaptions[] = {"比容:", "折弯:", "抗拉:"};
    const char* valueNames[] = {"Cap", "Bend", "Pull"};
    const char* sheetNames[] = {"1", "2", "3", "1'", "2'", "3'"};
    // Sheets are numbered from 1 for enterSheetValue and the object names (Cap1, Bend1, ...), but
    // from 0 in sheetEdits_. sheetNames limits kSheets to six.
    for (int k = 1; k <= kSheets; ++k) {
        sheetForm->addWidget(new QLabel(QString::fromUtf8(sheetNames[k - 1])), k - 1, 0);
        for (int v = 0; v < 3; ++v) {
            auto* edit = new QLineEdit;
            edit->setObjectName(QString::fromLatin1(valueNames[v]) + QString::number(k));
            // The callback is captured by value because it is a constructor parameter that the tab
            // does not store. Unlike the whole-batch fields, these edits are only rewritten by
            // refresh.
            connect(edit, &QLineEdit::textEdited, this, [enterSheetValue, k, v](const QString& t) {
                enterSheetValue(k, static_cast<SheetValue>(v), t);
            });
            sheetEdits_[std::size_t(k - 1)][std::size_t(v)] = edit;
            sheetForm->addWidget(new QLabel(QString::fromUtf8(valueCaptions[v])), k - 1, 1 + 2 * v);
            sheetForm->addWidget(edit, k - 1, 2 + 2 * v);
        }
    }
    QPushButton* saveSheets = button(QStringLiteral("保存"), "saveSheets");
    connect(saveSheets, &QPushButton::clicked, this, [this] { screen_.saveSheets(); });
    // The save button sits below the last sheet row, under the third value's edit in column 6.
    sheetForm->addWidget(saveSheets, kSheets, 6);
    outer->addWidget(sheets);

    // Grid2: the fixed first row and column hold the headers and labels, as the texts of cells.
    grid_ = new QTableWidget(kGridRows, kGridColumns);
    grid_->setObjectName(QStringLiteral("Grid2"));
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setColumnWidth(0, int(kGridLabelWidth * kTwip * 2));
    for (int c = 1; c < kGridColumns; ++c) grid_->setColumnWidth(c, int(kGridColumnWidth * kTwip * 1.3));
    for (int r = 0; r < kGridRows; ++r) grid_->setRowHeight(r, int(kGridRowHeight * kTwip * 1.4));
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c) {
            // Every cell gets an item here, so refresh can set texts without checking for null.
            // Only value cells take the row colour; the header row and label column keep the
            // default background.
            auto* item = new QTableWidgetItem;
            if (r > 0 && c > 0) item->setBackground(gridRowColour(r));
            grid_->setItem(r, c, item);
        }
    outer->addWidget(grid_);
    outer->addStretch();

    // The search lists lie over the page, hidden until their field is double-clicked.
    serialList_ = new QListWidget(this);
    serialList_->setObjectName(QStringLiteral("List1"));
    serialList_->resize(int(kSerialListWidth * kTwip), int(kSerialListHeight * kTwip));
    specList_ = new QListWidget(this);
    specList_->setObjectName(QStringLiteral("List2"));
    specList_->resize(int(kSpecListWidth * kTwip), int(kSpecListHeight * kTwip));
    for (QListWidget* list : {serialList_, specList_}) list->hide();
    // Either a click or an activation of an entry passes its text to the screen.
    connect(serialList_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { screen_.chooseSerial(item->text()); });
    connect(serialList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { screen_.chooseSerial(item->text()); });
    connect(specList_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { screen_.chooseSpecification(item->text()); });
    connect(specList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { screen_.chooseSpecification(item->text()); });
    // The filter is installed only on these two edits, which is all that eventFilter checks.
    edits_[std::size_t(BatchField::Serial)]->installEventFilter(this);
    edits_[std::size_t(BatchField::Spec)]->installEventFilter(this);
    refresh();
}

// A double-click on either field is consumed, so the edit does not select a word. refresh then
// shows the list the screen has just filled. All other events go on to QWidget.
bool BatchTab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == edits_[std::size_t(BatchField::Serial)]) {
            screen_.searchSerials();
            refresh();
            return true;
        }
        if (watched == edits_[std::size_t(BatchField::Spec)]) {
            screen_.listSpecifications();
            refresh();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// appearing is taken before setVisible, so focus moves to the list only when it goes from hidden
// to shown, not on every refresh.
void BatchTab::placeList(QListWidget* list, QLineEdit* over, const SearchList& content) {
    // The list stands in the field's place while it is shown. Its items change only while it is
    // shown, never under the click that chose one.
    const bool appearing = content.shown && !list->isVisible();
    if (content.shown) {
        QStringList shown;
        // The list is cleared only when its texts differ from the screen's. Refilling it would
        // drop the current item.
        for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
        if (shown != content.entries) {
            list->clear();
            list->addItems(content.entries);
        }
        // mapTo needs the field to be a descendant of the tab, which it is. The list's top-left
        // then meets the field's top-left.
        list->move(over->mapTo(this, QPoint(0, 0)));
        list->raise();
    }
    list->setVisible(content.shown);
    // The field is hidden while its list stands over it and comes back when the list hides.
    over->setVisible(!content.shown);
    if (appearing) list->setFocus();
}

// Field and sheet texts are set only where they differ, so an unchanged field keeps its cursor and
// selection.
void BatchTab::refresh() {
    for (int i = 0; i < kBatchFieldCount; ++i)
        if (edits_[std::size_t(i)]->text() != panel_.fields[std::size_t(i)]) edits_[std::size_t(i)]->setText(panel_.fields[std::size_t(i)]);
    // An invalid panel date leaves the editor as it was.
    if (panel_.date.isValid() && date_->date() != panel_.date) date_->setDate(panel_.date);
    for (int k = 0; k < kSheets; ++k)
        for (int v = 0; v < 3; ++v)
            if (sheetEdits_[std::size_t(k)][std::size_t(v)]->text() != panel_.sheet[std::size_t(k)][std::size_t(v)])
                sheetEdits_[std::size_t(k)][std::size_t(v)]->setText(panel_.sheet[std::size_t(k)][std::size_t(v)]);
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c) {
            // The first row and column hold the console's headers and labels; the rest are values.
            const QString& text = panel_.grid[std::size_t(r)][std::size_t(c)];
            // Only the header row and label column go through uiText; values are shown as the
            // panel holds them.
            grid_->item(r, c)->setText(r == 0 || c == 0 ? uiText(text) : text);
        }
    // A column widens where a heading, label or value in it needs more than its width.
    const int margin = 2 * (grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 1) + 2;
    for (int c = 0; c < kGridColumns; ++c) {
        int needs = 0;
        for (int r = 0; r < kGridRows; ++r)
            needs = std::max(needs, grid_->fontMetrics().horizontalAdvance(grid_->item(r, c)->text().trimmed()) + margin);
        // Columns only ever widen. For example, 80 pixels of text plus a 6-pixel margin turns a
        // 70-pixel column into 86, and it stays at 86 after the text shortens.
        if (needs > grid_->columnWidth(c)) grid_->setColumnWidth(c, needs);
    }
    // The lists are placed after the fields are filled, and they follow the screen's current
    // lists.
    placeList(serialList_, edits_[std::size_t(BatchField::Serial)], screen_.serialList());
    placeList(specList_, edits_[std::size_t(BatchField::Spec)], screen_.specificationList());
}

}  // namespace varnot

namespace varnot {

// tab is called only when the command runs, so the menu can be built before the tab exists. Its
// result is dereferenced without a check.
QAction* attachMergedReport(QMenuBar* bar, CommandRunner run, std::function<BatchTab*()> tab) {
    return addMenuCommand(bar, QStringLiteral("合并报表"), QStringLiteral("mergedReport"), std::move(run),
                          [tab = std::move(tab)] { tab()->screen().mergedReport(); });
}

}  // namespace varnot
