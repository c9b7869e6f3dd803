/*
 * Carries out BatchEntry's commands on its one BatchPanel. The operator's entries go through the
 * panel helpers and then emit changed. What the console brings (begin, showStored, show, clear)
 * changes the panel without a signal, so the console announces it itself. show and clear empty the
 * sheets before they fill or blank the fields.
 */
#include "batch/batch_entry.h"

#include "batch/batch_screen.h"
#include "common/text_number.h"

#include <optional>

namespace varnot {

void BatchEntry::enterField(BatchField f, const QString& typed) {
    enterBatchField(panel_, f, typed);
    emit changed();
}

void BatchEntry::enterSheetValue(int k, SheetValue v, const QString& typed) {
    varnot::enterSheetValue(panel_, k, v, typed);
    emit changed();
}

void BatchEntry::chooseField(BatchField f, const QString& text) {
    panel_.field(f) = text;
    emit changed();
}

void BatchEntry::chooseDate(QDate date) {
    panel_.date = date;
    emit changed();
}

void BatchEntry::begin(const QString& serial, const QString& vf, QDate date) {
    panel_.field(BatchField::Serial) = serial;
    panel_.field(BatchField::VF) = vf;
    panel_.date = date;
    initialiseGrid(panel_);
}

void BatchEntry::showStored(const std::vector<std::pair<int, SheetFields>>& sheets) {
    // A stored result is shown with two decimals, so "3.14159" shows as "3.14"; text that does not
    // parse as a number shows as an empty cell.
    const auto shown = [](const QString& text) {
        const std::optional<double> v = toDouble(text.trimmed());
        return v ? QString::number(*v, 'f', 2) : QString();
    };
    for (const auto& [k, sheet] : sheets) {
        // k is the grid row itself, since row k holds sheet k; columns 4, 5 and 6 are Tr, Vm and
        // Vt.
        auto& row = panel_.grid[std::size_t(k)];
        row[4] = shown(sheet.tr);
        row[5] = shown(sheet.vm);
        row[6] = shown(sheet.vt);
    }
}

std::array<int, 6> BatchEntry::show(const BatchContents& contents) {
    clearSheets(panel_);
    return fillBatchPanel(panel_, contents);
}

void BatchEntry::clear() {
    clearSheets(panel_);
    // VF, the date and the sheet grid are not in this list. VF keeps its value, and the other
    // listed fields become a single space.
    for (BatchField f : {BatchField::Serial, BatchField::Spec, BatchField::Length, BatchField::Area, BatchField::Joints,
                         BatchField::Weight, BatchField::Line, BatchField::IQ})
        panel_.field(f) = QStringLiteral(" ");
}

}  // namespace varnot
