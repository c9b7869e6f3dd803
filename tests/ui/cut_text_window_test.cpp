// No text is cut in either language: every window of the console, at the size it opens with, with
// the texts a run and the stored records put in its labels, panels and boxes, gives each label,
// button, read-only box, tab and table header the width its text needs.
#include "calibration/calibration_window.h"
#include "console/console.h"
#include "window/console_window.h"
#include "window/help_window.h"
#include "window/qt_prompter.h"
#include "history/history_window.h"
#include "history/modify_window.h"
#include "history/record_grid.h"
#include "statistics/statistics_window.h"
#include "support/cut_texts.h"
#include "support/event_wait.h"
#include "support/scripted_prompter.h"
#include "ui_text/ui_text.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace varnot;
using namespace varnot::testing;

namespace {

class CutTexts : public ::testing::TestWithParam<UiLanguage> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(setUiLanguage(GetParam()));
        settings = std::make_unique<SettingsStore>(dir.filePath("s.ini"));
        settings->initialiseMissing();
        settings->write(Section::Canshu, u"dbpath", dir.path());
        console = std::make_unique<Console>(*settings, prompter, Timing{}, [] { return QDate(2026, 12, 10); });
        console->load();
        window = std::make_unique<ConsoleWindow>(*console);
        window->setPrompter(prompter);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        window.reset();
        setUiLanguage(UiLanguage::Chinese);
    }
    // The window's texts cut, tab by tab.
    QStringList cutInEveryTab() {
        QStringList out;
        auto* tabs = window->findChild<QTabWidget*>();
        for (int t = 0; t < tabs->count(); ++t) {
            tabs->setCurrentIndex(t);
            QApplication::processEvents();
            for (const QString& c : cutTexts(window.get()))
                if (!out.contains(c)) out << c;
        }
        return out;
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Console> console;
    std::unique_ptr<ConsoleWindow> window;
};

TEST_P(CutTexts, NoTextIsWiderThanItsWidget) {
    QStringList cut = cutInEveryTab();
    // The longest texts a run puts in the status panels and the judgement boxes.
    ConsoleState& s = console->state();
    for (int ch = 0; ch < kChannels; ++ch) {
        s.statusPanels[ch] = QString::number(ch + 1) + QStringLiteral("路A点：132s-522.4V");
        s.field(Field::TvJudgement, ch) = QStringLiteral("不合格");
    }
    s.statusPanels[6] = QStringLiteral("第1路测试达到最长时间6000秒");
    s.field(Field::FormationVoltage, 0) = QStringLiteral("800");
    emit console->changed();
    // The readouts under the plots at their longest: the top right corner of a plot of 800 V at
    // the widest zoom.
    console->plots().hxfd.fill(kHxfdMax);
    console->plots().hxfd16 = kHxfd16Max;
    for (int ch = 0; ch < kChannels; ++ch) console->mouseOverChannelPlot(ch, 4500, 0);
    for (int p = 0; p < 3; ++p) console->mouseOverGroupPlot(p, 13200, 0);
    cut << cutInEveryTab();

    window->openHistory();
    window->openCalibration();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->historyWindow()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->calibrationWindow()));
    cut << cutTexts(window->historyWindow()) << cutTexts(window->calibrationWindow());
    LocalHistory localHistory(dir.path());
    DirectGridReader reader(localHistory);
    RecordGridModel grid(reader);
    StoreWorker worker;
    for (const TestKind kind : {TestKind::TV, TestKind::Leakage, TestKind::Electrolyte}) {
        ModifyWindow modify(kind, grid, std::nullopt, worker, dir.path(), prompter, window->historyWindow());
        modify.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&modify));
        cut << cutTexts(&modify);
    }
    window->findChild<QAction*>(QStringLiteral("statistics"))->trigger();
    auto* statistics = window->findChild<StatisticsWindow*>();
    ASSERT_NE(statistics, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(statistics));
    cut << cutTexts(statistics);
    cut.removeDuplicates();
    EXPECT_EQ(cut.join(u'\n').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Languages, CutTexts, ::testing::Values(UiLanguage::Chinese, UiLanguage::English),
                         [](const auto& info) { return std::string(info.param == UiLanguage::English ? "English" : "Chinese"); });

}  // namespace
