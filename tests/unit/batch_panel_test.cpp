// The batch tab: upper-casing, sheet values into the grid, the grid's initialisation, the batch
// entry that owns the panel and the serial that mirrors channel 1's test number.
#include "batch/batch_entry.h"
#include "batch/batch_panel.h"
#include "console/console.h"
#include "support/scripted_prompter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace varnot;

TEST(BatchPanel, LettersAreUpperCasedInTheCodedFieldsOnly) {
    struct Case {
        BatchField field;
        const char* typed;
        const char* kept;
    };
    // Serial, Spec, Line and IQ are raised to capitals, while Length and VF keep what was typed.
    // In the IQ case the ä stays small, so only the Latin letters a to z are changed.
    const Case cases[] = {{BatchField::Serial, "ab12", "AB12"}, {BatchField::Spec, "kdb-520vf", "KDB-520VF"},
                          {BatchField::Line, "l3x", "L3X"},     {BatchField::IQ, "iq-7ä", "IQ-7ä"},
                          {BatchField::Length, "12m", "12m"},   {BatchField::VF, "abc", "abc"}};
    for (const Case& c : cases)
        EXPECT_EQ(enteredBatchText(c.field, QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept)) << c.typed;
}

TEST(BatchPanel, SheetValuesReachTheGridFormatted) {
    BatchPanel p;
    enterSheetValue(p, 2, SheetValue::Capacitance, QStringLiteral("12.3456"));
    enterSheetValue(p, 2, SheetValue::Bending, QStringLiteral("7.6"));
    enterSheetValue(p, 5, SheetValue::Tensile, QStringLiteral("31.5"));
    enterSheetValue(p, 6, SheetValue::Capacitance, QStringLiteral(""));
    // Capacitance is shown with three decimals (12.3456 becomes 12.346), and bending and tensile
    // as whole numbers (7.6 becomes 8, 31.5 becomes 32). An empty entry leaves its cell empty.
    EXPECT_EQ(p.grid[2][1], u"12.346");
    EXPECT_EQ(p.grid[2][2], u"8");
    EXPECT_EQ(p.grid[5][3], u"32");
    EXPECT_EQ(p.grid[6][1], u"");
    // The panel keeps the value as typed; only the grid cell carries the formatted text.
    EXPECT_EQ(p.value(2, SheetValue::Capacitance), u"12.3456");
}

TEST(BatchPanel, InitialisationClearsEveryDataCellAndPairsTheRowColours) {
    BatchPanel p;
    for (int r = 1; r < kGridRows; ++r)
        for (int c = 1; c < kGridColumns; ++c) p.grid[r][c] = QStringLiteral("x");
    initialiseGrid(p);
    for (int r = 1; r < kGridRows; ++r)
        for (int c = 1; c < kGridColumns; ++c) EXPECT_TRUE(p.grid[r][c].isEmpty()) << r << "," << c;
    // Row 0 holds the column headings and column 0 the row labels. The filling and clearing loops
    // both start at 1, so these survive initialisation.
    EXPECT_EQ(p.grid[0][1], u"  比容");
    EXPECT_EQ(p.grid[0][6], u"  Vt");
    EXPECT_EQ(p.grid[4][0], u"1'");
    EXPECT_EQ(gridRowColour(1), QColor(255, 192, 192));
    // Row 4 takes row 1's colour, pairing the two rows, while rows 5 and 6 each have their own.
    EXPECT_EQ(gridRowColour(4), gridRowColour(1));
    EXPECT_EQ(gridRowColour(5), QColor(255, 255, 192));
    EXPECT_EQ(gridRowColour(6), QColor(192, 192, 255));
}

TEST(BatchPanel, SerialMirrorsChannelOnesTestNumberAndStartsFromIt) {
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath("s.ini"));
    settings.initialiseMissing();
    // After load, channel 1's stored test number becomes the batch serial and the value stored
    // under hcdy(0) becomes VF.
    settings.write(Section::Canshu, u"TVcsbh(0)", QStringLiteral("A7"));
    settings.write(Section::Canshu, u"hcdy(0)", QStringLiteral("520"));
    varnot::testing::ScriptedPrompter prompter;
    Console console(settings, prompter, Timing{}, [] { return QDate(2026, 12, 10); });
    console.load();
    EXPECT_EQ(console.batch().field(BatchField::Serial), u"A7");
    EXPECT_EQ(console.batch().field(BatchField::VF), u"520");
    EXPECT_EQ(console.batch().field(BatchField::Joints), u"0");
    // Index 1 is channel 2, whose test number does not touch the serial; only index 0 does.
    console.setFieldText(Field::TvTestNumber, 1, QStringLiteral("B2"));
    EXPECT_EQ(console.batch().field(BatchField::Serial), u"A7");  // channel 2 leaves it alone
    console.setFieldText(Field::TvTestNumber, 0, QStringLiteral("C3"));
    EXPECT_EQ(console.batch().field(BatchField::Serial), u"C3");
    console.batchEntry().enterSheetValue(1, SheetValue::Capacitance, QStringLiteral("1"));
    console.state().openPort = 1;
    // The single scripted answer is no, so the 1-3 start is refused. The grid keeps the
    // capacitance typed before it, formatted as 1.000.
    prompter.answers = {false};
    console.startGroup(QStringLiteral("test13"));  // a 1-3 start refused: the typed value stays
    EXPECT_EQ(console.batch().grid[1][1], u"1.000");
}

// The operator's entries are announced by the entry itself; what the console brings is not (the
// console announces it). An opened batch takes the place of the sheet values typed before it, and
// sheets just stored show their results as the grid formats them.
TEST(BatchEntry, AnOpenedBatchReplacesTypedSheetsAndStoredResultsShowFormatted) {
    BatchEntry entry;
    int announced = 0;
    // Counting changed shows which calls announce themselves.
    QObject::connect(&entry, &BatchEntry::changed, [&] { ++announced; });
    entry.enterSheetValue(4, SheetValue::Tensile, QStringLiteral("31"));
    entry.enterField(BatchField::Spec, QStringLiteral("kdb"));
    entry.chooseDate(QDate(2026, 12, 9));
    // Each of the three operator entries emits changed once.
    EXPECT_EQ(announced, 3);
    EXPECT_EQ(entry.panel().field(BatchField::Spec), u"KDB");
    EXPECT_EQ(entry.panel().grid[4][3], u"31");

    BatchContents contents;
    contents.batch.emplace();
    contents.batch->serial = QStringLiteral("B9");
    contents.batch->vf = QStringLiteral("450");
    StoredSheet sheet;
    sheet.number = 2;
    sheet.capacitance = 0.5;
    sheet.tr = 37.9;
    contents.sheets = {sheet};
    // The stored sheet's tr of 37.9 comes back as 37 in the second of the six returned numbers,
    // with its fraction dropped.
    EXPECT_EQ(entry.show(contents), (std::array<int, 6>{0, 37, 0, 0, 0, 0}));
    EXPECT_EQ(entry.panel().field(BatchField::Serial), u"B9");
    // The opened batch carries no Spec, so the typed one is cleared. The tensile value typed for
    // sheet 4 is gone from both the sheet values and the grid.
    EXPECT_EQ(entry.panel().field(BatchField::Spec), u"");
    EXPECT_TRUE(entry.panel().sheet[3][2].isEmpty());
    EXPECT_TRUE(entry.panel().grid[4][3].isEmpty());
    EXPECT_EQ(entry.panel().grid[2][1], u"0.500");

    SheetFields stored;
    stored.tr = QStringLiteral(" 12.5");
    stored.vm = QStringLiteral("n/a");
    stored.vt = QStringLiteral("7");
    entry.showStored({{5, stored}});
    // Stored text is read as a number and shown with two decimals: " 12.5" becomes 12.50 and "7"
    // becomes 7.00. The unreadable "n/a" leaves its cell empty.
    EXPECT_EQ(entry.panel().grid[5][4], u"12.50");
    EXPECT_EQ(entry.panel().grid[5][5], u"");
    EXPECT_EQ(entry.panel().grid[5][6], u"7.00");
    // Neither show nor showStored emits changed, so the count stays at the three operator entries.
    EXPECT_EQ(announced, 3);
}
