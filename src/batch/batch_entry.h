// Batch entry: the batch panel of the sixth tab and every command that changes it. The operator
// types or chooses the whole-batch fields, the batch date and the sheet values; the console brings
// what its tests decide (the serial of channel 1's test number, a run's formation voltage, the
// results of stored sheets, a batch opened or deleted). Everything else reads the panel.
#pragma once

#include "batch/batch_panel.h"
#include "storage/batch_store.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <array>
#include <utility>
#include <vector>

namespace varnot {

class BatchEntry : public QObject {
    Q_OBJECT
public:
    explicit BatchEntry(QObject* parent = nullptr) : QObject(parent) {}

    const BatchPanel& panel() const { return panel_; }

    // The operator's entries; each is announced with `changed`. A typed field is upper-cased where
    // the field is; a typed sheet value shows in its grid cell; a field or date chosen from its list
    // is taken as it is.
    void enterField(BatchField f, const QString& typed);
    void enterSheetValue(int k, SheetValue v, const QString& typed);
    void chooseField(BatchField f, const QString& text);
    void chooseDate(QDate date);

    // What the console brings; the console announces it with its own change.
    // Start-up: the batch of channel 1's test number and formation voltage, dated today, with an
    // empty grid.
    void begin(const QString& serial, const QString& vf, QDate date);
    // The serial follows channel 1's TV test number.
    void followSerial(const QString& serial) { panel_.field(BatchField::Serial) = serial; }
    // A run of channels 1-3 tests new sheets: the results shown go, the typed sheet values stay.
    void clearResults() { clearSheetResults(panel_); }
    // The sheets of a TV run are tested at its formation voltage.
    void testedAt(const QString& vf) { panel_.field(BatchField::VF) = vf; }
    // Sheets just stored, k = 1..6, show their Tr, Vm and Vt in the grid.
    void showStored(const std::vector<std::pair<int, SheetFields>>& sheets);
    // 打开: the sheets on the panel go and the stored batch takes their place. Returns each sheet's
    // stored rise time (0 when it has none, or when the batch is not stored).
    std::array<int, 6> show(const BatchContents& contents);
    // 删除: the deleted batch leaves the panel; its fields are left blank.
    void clear();

signals:
    void changed();

private:
    BatchPanel panel_;
};

}  // namespace varnot
