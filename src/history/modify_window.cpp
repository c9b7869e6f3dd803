/*
 * Runs the dialog that changes one column of one stored record. The constructor lays out a combo
 * of the columns allowed for channel 1's kind, a value field and two buttons. `modify` checks the
 * choices on the window's thread, then hands one job to the shared worker, which reads the record,
 * asks for a refusal and writes only if there is none. The answer comes back on the window's
 * thread as one prompter message. Both buttons stay disabled from the submit until that answer or
 * the deadline arrives.
 */
#include "history/modify_window.h"

#include "history/record_edit.h"
#include "ui_text/ui_text.h"
#include "ui_text/widget_texts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace varnot {

namespace {

const QString kModifyInfo = QStringLiteral("信息提示");
const QString kNoColumn = QStringLiteral("您还未选择修改项目！");
const QString kNoValue = QStringLiteral("您还未输入修改后的值！");
const QString kModified = QStringLiteral("修改完毕！重新点击查询可以看到修改结果");
const QString kFailed = QStringLiteral("操作错误！请检查以后重新执行该操作！");

}  // namespace

ModifyWindow::ModifyWindow(TestKind channel1Kind, const RecordGridModel& grid,
                           std::optional<RecordRef> record, StoreWorker& worker, QString folder,
                           Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      kind_(channel1Kind),
      listedKind_(grid.query().kind),
      record_(std::move(record)),
      worker_(worker),
      folder_(std::move(folder)),
      prompter_(prompter) {
    setWindowTitle(QStringLiteral("记录修改"));
    setModal(true);
    column_ = new QComboBox;
    column_->setObjectName(QStringLiteral("Combo1"));
    column_->addItems(modifiableColumns(kind_));
    column_->setCurrentIndex(-1);  // nothing chosen yet
    value_ = new QLineEdit;
    value_->setObjectName(QStringLiteral("Text1"));
    modifyButton_ = new QPushButton(QStringLiteral("记录修改"));
    modifyButton_->setObjectName(QStringLiteral("Command1"));
    exitButton_ = new QPushButton(QStringLiteral("退出"));
    exitButton_->setObjectName(QStringLiteral("Command2"));

    // The record the change goes to, named before anything is typed.
    auto* named = new QLabel(uiText(QStringLiteral("修改的记录：%1")).arg(record_ ? record_->name : QString()));
    named->setObjectName(QStringLiteral("record"));
    named->setTextFormat(Qt::PlainText);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请先选择查询记录，再修改记录")), 0, 0, 1, 2);
    // Grid row 4 puts the record's name below the buttons, whatever order the widgets are added
    // in.
    layout->addWidget(named, 4, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("选择要修改的记录：")), 1, 0);
    layout->addWidget(column_, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("修改为：")), 2, 0);
    layout->addWidget(value_, 2, 1);
    layout->addWidget(modifyButton_, 3, 0);
    layout->addWidget(exitButton_, 3, 1);

    connect(modifyButton_, &QPushButton::clicked, this, &ModifyWindow::modify);
    connect(exitButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void ModifyWindow::modify() {
    // The index is -1 until the operator picks, because the constructor clears it. An item with
    // empty text counts as no choice either.
    if (column_->currentIndex() < 0 || chosenText(column_).isEmpty()) {
        prompter_.message(kNoColumn, kModifyInfo);
        return;
    }
    if (value_->text().isEmpty()) {
        prompter_.message(kNoValue, kModifyInfo);
        return;
    }
    // The columns are channel 1's kind: records of another kind cannot take them. A value is
    // checked against its column before anything is written.
    const QString column = chosenText(column_);
    const auto value = modifiedValue(kind_, column, value_->text());
    // A null `value` means `modifiedValue` found the typed text unfit for the column. That case, a
    // missing record and a kind mismatch all end in the same failure message.
    if (!record_ || kind_ != listedKind_ || !value) {
        prompter_.message(kFailed, kModifyInfo);
        return;
    }
    // The value must mean what the column means: a parameter within the range its entry keeps,
    // a time within the curve the record holds, a judgement one of the three.
    struct Outcome {
        bool read = false;
        std::optional<QString> refusal;
        bool written = false;
    };
    modifyButton_->setEnabled(false);
    exitButton_->setEnabled(false);
    // The worker may answer after the dialog is gone. The QPointer turns that late answer into
    // nothing.
    const auto done = [self = QPointer(this)](const QString& text) {
        if (!self) return;
        self->modifyButton_->setEnabled(true);
        self->exitButton_->setEnabled(true);
        self->prompter_.message(text, kModifyInfo);
    };
    worker_.submit<Outcome>(
        [folder = folder_, kind = kind_, ref = *record_, column, value = *value](StoreContext& c) {
            Outcome o;
            LocalHistory& history = keptHistory(c, folder);
            const auto record = readStoredRecord(history, kind, ref, nullptr);
            if (!record) return o;
            o.read = true;
            o.refusal = modificationRefusal(*record, column, value);
            // The store is written only once the value has been checked against the record as
            // read.
            if (!o.refusal) o.written = history.modify(kind, ref, column, value);
            return o;
        },
        kHistoryDeadlineMs,
        [done](Outcome o) { done(o.refusal ? *o.refusal : o.written ? kModified : kFailed); },
        [done] { done(notAnsweredText(StoreKind::Local, kHistoryDeadlineMs)); });
}

}  // namespace varnot
