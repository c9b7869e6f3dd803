// What a foil batch is, as the batch store keeps it and the certificate, the batch screen and the
// web view read it: the batch fields, its six sheets and their curves, and the rule for serials.
// Plain values over QtCore: the store's connections live in batch_store.h.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace varnot {

inline constexpr int kCurveColumns = 1500;

// The texts of the batch panel. VF and joints are required numbers; length, area and weight
// are optional (empty text -> NULL). Texts are stored trimmed; a text longer than its column
// (64 characters) or holding a NUL or an unpaired surrogate is refused (InvalidValue, detail = the
// column), never stored cut.
struct BatchFields {
    QString serial, spec, vf, length, area, weight, iq, line, joints;
};

// One sheet: the grid row (capacitance, bending, tensile: optional numbers) and the TV results
// of its channel (Tr, Vm, Vt: required numbers).
// A sheet whose test did not end (stopped, or the link failed) has results it never reached:
// those are stored as NULL (finished = false makes Tr, Vm, Vt optional).
struct SheetFields {
    QString capacitance, bending, tensile, tr, vm, vt;
    QString trLimit{};  // the rise-time limit (升压时间指标) the sheet's test ran with
    bool finished = true;
};

struct StoreResult {
    enum Status { Stored, CurveTooLong, InvalidValue, DatabaseError } status = Stored;
    QString detail;  // the offending field (column name) or the database's error text
    bool ok() const { return status == Stored; }
};

// The stored values of one sheet, as numbers (nullopt: NULL). trLimit: the rise-time limit the
// sheet was tested with (column TrLimit; NULL for sheets stored before it was kept).
struct StoredSheet {
    int number = 0;  // NumCurve, 1..6
    std::optional<double> capacitance, bending, tensile, tr, vm, vt;
    std::optional<double> trLimit{};
};

// The one rule for batch serials, on every path and engine: the letters a to z are upper-cased
// (as the serial field shows them as typed), the text trimmed. Serials are stored so; every
// lookup compares the upper-cased stored serial with the upper-cased one asked for, so a batch
// stored before with lower-case letters is found as well.
QString upperCasedLetters(const QString& text);
QString batchSerial(const QString& text);

// A sheet's stored curve: the values of columns "0", "1", ... up to the last one before the
// first NULL or the end of the row.
struct StoredCurve {
    int number = 0;
    std::vector<double> values;
};

struct BatchContents {
    std::optional<BatchFields> batch;  // nullopt: not stored
    std::vector<StoredSheet> sheets;
    std::vector<StoredCurve> curves;
    QString error, curveError;
};

// The sheet values of the screen for one stored sheet.
struct SheetValues {
    int number = 0;
    QString capacitance, bending, tensile;
};

}  // namespace varnot
