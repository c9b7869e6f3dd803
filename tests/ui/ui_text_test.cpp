// The language of the console's texts: a whole text looked up as written, anything else passing
// unchanged; texts made with numbers, paths and other texts in them, read in English as the
// console makes them; the language of one thread; the choice of the language.
#include "acquisition/display.h"
#include "console/console_fields.h"
#include "link/link_texts.h"
#include "report/certificate_layout.h"
#include "report/report_output.h"
#include "run/kind_table.h"
#include "settings/field_catalogue.h"
#include "settings/validation.h"
#include "statistics/batch_statistics.h"
#include "ui_text/ui_text.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <thread>

using namespace varnot;

namespace {

class EnglishText : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(setUiLanguage(UiLanguage::English)); }
    void TearDown() override { setUiLanguage(UiLanguage::Chinese); }
};

TEST_F(EnglishText, AWholeTextIsTranslatedAndAnythingElsePassesAsItIs) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"合格", "Pass"},
        {"文件(&F)", "&File"},
        // A whole text with its placeholders: the translation keeps them for the arguments.
        {"第%1路开始%2", "Channel %1 started: %2"},
        {"化成电压{n}：", "Formation voltage {n}: "},
        // Texts made already (in the language of their making), paths, what the operator typed or
        // stored, numbers: nothing is looked up in them.
        {"第2路开始TV测试", "第2路开始TV测试"},
        {"化成电压3：", "化成电压3："},
        {"/home/测试/报告-1.csv", "/home/测试/报告-1.csv"},
        {"甲乙丙", "甲乙丙"},
        {"Channel 2 started: TV test", "Channel 2 started: TV test"},
        {"0.000", "0.000"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(uiText(c.text), QString::fromUtf8(c.shown)) << c.text;
}

// What the console makes of its texts in English: each made whole, the numbers, paths and stored
// values put in as they are, the texts among the arguments translated on their own.
TEST_F(EnglishText, TextsMadeWithArgumentsReadWhole) {
    BatchStatistics statistics;
    statistics.serials = {QStringLiteral("B1"), QStringLiteral("B2")};
    statistics.sheets = 4;
    statistics.tr.leftOut = 1;
    statistics.fails = {3, 1, 1};
    const struct {
        QString made;
        const char* english;
    } cases[] = {
        {link_texts::serialClosed(3), "COM3 serial port closed"},
        {link_texts::temperatureOutsideWindow(QStringLiteral("80.5"), QStringLiteral("83.5"), QStringLiteral("87.5")),
         "Water temperature 80.5 ℃ is not within 83.5–87.5 ℃, waiting"},
        {fieldCaption(Field::FormationVoltage, 2), "Formation voltage 3: "},
        {fieldCaption(Field::Spark2Voltage, 4), "Spark voltage 5-2"},
        {entryRefusal(Field::FormationVoltage, QStringLiteral("5000")),
         "Formation voltage must be within 1 to 1000V. Enter it again!"},
        {entryRefusal(Field::DelayTime, QStringLiteral("0")), "Delay time must be within 1 to 9000s. Enter it again!"},
        {storedValueRefusal(Field::FormationVoltage, 0, QStringLiteral("5200")),
         "Formation voltage 1 stored value “5200” not taken: the range is 1 to 1000V"},
        {rangeHint(Field::TestCurrent), "Current range 0.2 to 15mA"},
        {channelReadout(800, 1600, 200, 2).value_or(QString()), "Cursor: 150.0V, 10.0mA 64S "},
        {countsText(statistics), "Batches: 2    Sheets: 4    Fewer than 2 sheets, not charted: 1 batches"},
        {failShareText(statistics), "Failed: 1/3 sheets (33.3%)    Not judged: 1 sheets"},
        {reportFileName(QDateTime(QDate(2026, 12, 10), QTime(8, 5, 9)), {0, 1}), "Report-2026-12-10-080509-Channels-1-6.pdf"},
        // A serial holding a placeholder of its own goes in as it is.
        {certificateFileName(QStringLiteral("B%2"), QDate(2026, 12, 10)), "Certificate-B%2-2026-12-10.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.made, QString::fromUtf8(c.english));
}

// Every text the kinds table puts before the operator: the kind's names, switch caption and report
// title, its columns as the history lists and grid offer them, and its report lines' captions.
TEST_F(EnglishText, EveryTextOfTheKindsTableIsTranslated) {
    QStringList untranslated;
    const auto check = [&](const char* text) {
        const QString chinese = QString::fromUtf8(text);
        if (hasCjk(chinese) && hasCjk(uiText(chinese))) untranslated << chinese;
    };
    for (const KindTable& k : kindTables()) {
        for (const char* t : {k.name, k.switchCaption, k.reportTitle, k.unmatchedConditionName}) check(t);
        for (const KindColumn& c : k.columns) {
            check(c.name);
            check(c.report.caption);
        }
    }
    EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join(u' ').toStdString();
}

TEST(ChineseText, PassesEveryTextUnchanged) {
    ASSERT_EQ(uiLanguage(), UiLanguage::Chinese);
    for (const char* t : {"合格", "第%1路开始%2", "化成电压{n}：", "CSV文件无法写入：/tmp/a.csv"})
        EXPECT_EQ(uiText(t), QString::fromUtf8(t));
    EXPECT_EQ(link_texts::serialClosed(3), QStringLiteral("COM3串口已关闭"));
    EXPECT_EQ(fieldCaption(Field::Spark2Voltage, 4), QStringLiteral("火化电压52"));
}

// A thread answering in a language of its own (the web view) reads its texts in it while it holds
// it; the process and the other threads keep theirs.
TEST(ThreadLanguage, HoldsForItsThreadAndScopeOnly) {
    ASSERT_EQ(uiLanguage(), UiLanguage::Chinese);
    QString inside, afterwards, elsewhere;
    std::thread answering([&] {
        {
            const ThreadUiLanguage english(UiLanguage::English);
            inside = uiText("合格");
            std::thread other([&] { elsewhere = uiText("合格"); });
            other.join();
        }
        afterwards = uiText("合格");
    });
    answering.join();
    EXPECT_EQ(inside, QStringLiteral("Pass"));
    EXPECT_EQ(elsewhere, QStringLiteral("合格"));
    EXPECT_EQ(afterwards, QStringLiteral("合格"));
    EXPECT_EQ(uiText("合格"), QStringLiteral("合格"));

    ASSERT_TRUE(setUiLanguage(UiLanguage::English));
    {
        const ThreadUiLanguage chinese(UiLanguage::Chinese);
        EXPECT_EQ(uiText("合格"), QStringLiteral("合格"));
    }
    EXPECT_EQ(uiText("合格"), QStringLiteral("Pass"));
    setUiLanguage(UiLanguage::Chinese);
}

TEST(UiLanguageChoice, OptionFirstThenSystemLocale) {
    const QLocale english(QLocale::English, QLocale::UnitedStates), chinese(QLocale::Chinese, QLocale::China);
    const QLocale c = QLocale::c();
    EXPECT_EQ(chooseUiLanguage(QStringLiteral("en"), chinese), UiLanguage::English);
    EXPECT_EQ(chooseUiLanguage(QStringLiteral("EN"), c), UiLanguage::English);
    EXPECT_EQ(chooseUiLanguage(QStringLiteral("zh"), english), UiLanguage::Chinese);
    EXPECT_EQ(chooseUiLanguage(QString(), english), UiLanguage::English);
    EXPECT_EQ(chooseUiLanguage(QString(), chinese), UiLanguage::Chinese);
    EXPECT_EQ(chooseUiLanguage(QString(), c), UiLanguage::Chinese);
}

}  // namespace
