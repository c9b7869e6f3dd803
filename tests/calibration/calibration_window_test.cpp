// The calibration window through its own widgets, opened from the console window's menu: its
// lists, the refusals, the readouts following a running test, a step reaching the stored
// coefficient, the next poll frame and the next shown sample, and restoring the defaults.
#include "calibration/calibration_window.h"
#include "acquisition/sampling.h"
#include "console/console.h"
#include "window/console_window.h"
#include "link/frames.h"
#include "settings/setting_keys.h"
#include "storage/qt_print.h"
#include "support/event_wait.h"
#include "support/in_process_run.h"
#include "support/scripted_prompter.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace varnot;
using namespace varnot::testing;

namespace {

// Fixture shared by every calibration test. It makes a fresh settings file in a temporary folder,
// a console loaded from it and the console window shown. It then opens the calibration window from
// the menu bar. `calibration` is only a pointer fetched back from the console window; the fixture
// never owns it.
class CalibrationWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<SettingsStore>(dir.filePath("s.ini"));
        // Missing keys are filled before the console reads them. This is why the tests can compare
        // stored coefficients with "1" and the console's own coefficients with Coefficients{}.
        settings->initialiseMissing();
        console =
            std::make_unique<Console>(*settings, prompter, Timing{}, [] { return QDate(2026, 12, 10); });
        console->load();
        window = std::make_unique<ConsoleWindow>(*console);
        window->setPrompter(prompter);
        window->show();
        // The console window is waited on until it is exposed, so the menu entry and every later
        // key press and click reach real, visible widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Opened as the operator does, from the menu bar.
        QAction* entry = window->menuBar()->findChild<QAction*>(QStringLiteral("calibration"));
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->text(), u"电压电流校准");
        // The calibration window exists only after the menu entry fires, so calibrationWindow() is
        // read after trigger(), not before.
        entry->trigger();
        calibration = window->calibrationWindow();
        ASSERT_NE(calibration, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(calibration));
    }
    // The console window is destroyed here, before the console and settings it was built on;
    // `calibration` is not touched after this.
    void TearDown() override { window.reset(); }

    // Finds a widget of the calibration window by object name. A missing one fails the test
    // non-fatally, names the widget and comes back as nullptr.
    template <typename T>
    T* in(const char* name) {
        T* w = calibration->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Picks a list item with the Up and Down keys as an operator would, so the window sees the
    // same changes. For example, target 1 from nothing chosen (-1) takes two Down presses in all.
    void choose(const char* combo, const QString& item) {
        QComboBox* box = in<QComboBox>(combo);
        const int target = box->findText(item);
        // An ASSERT in this void helper ends only the helper, not the calling test, which goes on
        // after a failure here.
        ASSERT_GE(target, 0) << item.toStdString();
        box->setFocus();
        if (box->currentIndex() < 0) QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() < target) QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > target) QTest::keyClick(box, Qt::Key_Up);
        ASSERT_EQ(box->currentIndex(), target);
    }
    void click(const char* button) { QTest::mouseClick(in<QPushButton>(button), Qt::LeftButton); }
    // ch is zero-based: a step on 第1通道校准 is read back as stored("KV", 0), and channel 5's key as
    // index 4.
    QString stored(const char* key, int ch) const {
        return settings->read(Section::Canshu, indexedKey(key, ch));
    }
    // The console's own text for a field and channel; the window's readouts are compared with it.
    QString field(Field f, int ch) const { return console->state().field(f, ch); }
    static QStringList texts(QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }

    // Members are destroyed in reverse order of declaration. The window goes before the console,
    // the console before the settings and prompter it holds, and the temporary folder last.
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Console> console;
    std::unique_ptr<ConsoleWindow> window;
    CalibrationWindow* calibration = nullptr;
};

TEST_F(CalibrationWindowTest, ListsTheCurrentGroupsChannelsAndTheFourItemsWithNothingChosen) {
    EXPECT_EQ(calibration->windowTitle(), u"电压电流校准");
    QComboBox* channels = in<QComboBox>("channels");
    QComboBox* items = in<QComboBox>("items");
    EXPECT_EQ(texts(channels), (QStringList{"第1通道校准", "第2通道校准", "第3通道校准"}));
    EXPECT_EQ(texts(items), (QStringList{"电压采样校准", "电流采样校准", "电压控制校准", "电流控制校准"}));
    // Both lists start with nothing chosen, so a step is refused until the operator picks.
    EXPECT_EQ(channels->currentIndex(), -1);
    EXPECT_EQ(items->currentIndex(), -1);
    for (const char* name : {"voltage1", "current1", "voltage3", "current3"})
        EXPECT_NE(in<QLineEdit>(name), nullptr);
    // Only the current group's three channels get readouts; there is no field for a fourth.
    EXPECT_EQ(calibration->findChild<QLineEdit*>(QStringLiteral("voltage4")), nullptr);
    // Opening it again brings the same window to the front.
    window->openCalibration();
    EXPECT_EQ(window->calibrationWindow(), calibration);
}

TEST_F(CalibrationWindowTest, AStepWithoutAChannelOrAnItemIsRefusedAndWritesNothing) {
    struct Case {
        const char* what;
        bool channel, item;
        const char* button;
        QString message;
    };
    // A missing channel is reported even when an item is chosen, so the channel is checked first.
    // Each case pins the exact text its button shows.
    const Case cases[] = {
        {"增加 without a channel", false, false, "increase", "请按下拉箭头选择校准通道！"},
        {"减少 without a channel", false, true, "decrease", "请按下拉箭头选择校准通道！"},
        {"增加 without an item", true, false, "increase", "请按下拉箭头选择校准项目！"},
        {"减少 without an item", true, false, "decrease", "请按下拉箭头选择校准内容！"},
    };
    // Coarse is chosen up front, so the refusals come from the missing channel or item, not from
    // the missing step size that another test covers.
    in<QRadioButton>("coarse")->click();
    for (const Case& c : cases) {
        // Both lists are cleared before every case, so a choice made for the previous case does
        // not carry over.
        in<QComboBox>("channels")->setCurrentIndex(-1);
        in<QComboBox>("items")->setCurrentIndex(-1);
        if (c.channel) choose("channels", QStringLiteral("第2通道校准"));
        if (c.item) choose("items", QStringLiteral("电压采样校准"));
        // Clearing the prompter means only this case's messages are compared.
        prompter.shown.clear();
        click(c.button);
        EXPECT_EQ(prompter.messages(), QStringList{c.message}) << c.what;
        // Neither the settings store nor the console's copy of the coefficients moves off the
        // defaults.
        EXPECT_EQ(settings->loadChannelMemory().coefficients, Coefficients{}) << c.what;
        EXPECT_EQ(console->state().coefficients, Coefficients{}) << c.what;
    }
}

TEST_F(CalibrationWindowTest, AStepReachesTheStoreTheNextFrameAndTheNextShownSample) {
    sim::Instrument instrument{sim::Config{}};
    connectInstrument(*console);
    // test13 asks before it starts. This single scripted Yes lets the run begin, which
    // supervising() then confirms.
    prompter.answers = {true};
    console->toolbarCommand(QStringLiteral("test13"));
    ASSERT_TRUE(console->supervising());
    QLineEdit* voltage1 = in<QLineEdit>("voltage1");
    QLineEdit* current1 = in<QLineEdit>("current1");
    // The readouts follow the live texts sample by sample.
    QStringList shown;
    for (int k = 0; k < 6; ++k) {
        // Each pass is one poll exchange with the simulated instrument, one acquisition tick and a
        // settle, so exactly one new sample reaches the fields and the window.
        exchange(*console, instrument);
        console->acquisitionTick();
        settle(*console);
        EXPECT_EQ(voltage1->text(), field(Field::LiveVoltage, 0));
        EXPECT_EQ(current1->text(), field(Field::LiveCurrent, 0));
        // voltage3 is the third channel, index 2 in the console's fields.
        EXPECT_EQ(in<QLineEdit>("voltage3")->text(), field(Field::LiveVoltage, 2));
        shown << voltage1->text();
    }
    // A voltage on which one per cent tells, and one that moved while the window showed it.
    ASSERT_GE(field(Field::LiveVoltage, 0).toDouble(), 50);
    // At 50 V or more, a 1 % change shows in the shown digits. More than two distinct texts prove
    // the readout moved during the run instead of holding one value.
    shown.removeDuplicates();
    EXPECT_GT(shown.size(), 2) << shown.join(u' ').toStdString();

    // 电压控制校准: the voltage set-point word of channel 1 in the next frame, and only that one.
    const auto frameBefore = buildPollFrame(pollInputFrom(console->state()));
    // The frame is built from the console state before the step, to be compared word by word with
    // the one built after it.
    ASSERT_TRUE(frameBefore);
    choose("channels", QStringLiteral("第1通道校准"));
    choose("items", QStringLiteral("电压控制校准"));
    in<QRadioButton>("coarse")->click();
    click("increase");
    EXPECT_TRUE(prompter.messages().isEmpty());
    // A coarse step is 1 %: channel 0's control coefficient KV goes from 1 to 1.01, both in the
    // store and in the console's state.
    EXPECT_EQ(stored("KV", 0), u"1.01");
    EXPECT_EQ(console->state().coefficients.KV[0], 1.01f);
    const auto frameAfter = buildPollFrame(pollInputFrom(console->state()));
    ASSERT_TRUE(frameAfter);
    // This is the word index of channel 0's voltage code; channel ch's word lies kBlockSize × ch
    // words further on.
    const int word = kFirstBlock + kOffVoltageCode;
    const int before = getWord(*frameBefore, word), after = getWord(*frameAfter, word);
    // Above 1000, the 1 % change is at least 10, far outside the tolerance of 1. For example, 2000
    // must become 2019 to 2021.
    ASSERT_GT(before, 1000);
    EXPECT_NEAR(after, before * 1.01, 1.0);
    // Every other channel's voltage word is untouched by channel 0's step.
    for (int ch = 1; ch < kChannels; ++ch)
        EXPECT_EQ(getWord(*frameAfter, word + kBlockSize * ch), getWord(*frameBefore, word + kBlockSize * ch))
            << ch;

    // 电压采样校准: the next poll's sample is shown 1 % higher.
    choose("items", QStringLiteral("电压采样校准"));
    // Channel 1 and coarse stay chosen and only the item changed. This step therefore moves
    // Vadjust alone, and KV keeps its 1.01.
    click("increase");
    EXPECT_EQ(stored("Vadjust", 0), u"1.01");
    EXPECT_EQ(stored("KV", 0), u"1.01");
    exchange(*console, instrument);
    const ConsoleState& s = console->state();
    // Both texts come from the same raw reading. Requiring them to differ means the equality below
    // can only hold if the 1.01 trim was applied.
    const QString untrimmed = voltageText(convertReading(0, s.rawVolt[0], s.rawCurr[0], 1.0f, 1.0f).volts);
    const QString trimmed = voltageText(convertReading(0, s.rawVolt[0], s.rawCurr[0], 1.01f, 1.0f).volts);
    ASSERT_NE(untrimmed, trimmed);
    console->acquisitionTick();
    settle(*console);
    EXPECT_EQ(field(Field::LiveVoltage, 0), trimmed);
    EXPECT_EQ(voltage1->text(), trimmed);
    // Ends the run before the fixture tears down.
    console->stopAll();
}

TEST_F(CalibrationWindowTest, AStepWithNeitherCoarseNorFineSaysSoAndChangesNothing) {
    choose("channels", QStringLiteral("第2通道校准"));
    choose("items", QStringLiteral("电流采样校准"));
    // With neither coarse nor fine chosen, both buttons give the same message and leave channel
    // 2's Iadjust (index 1) at "1".
    for (const char* button : {"increase", "decrease"}) {
        prompter.shown.clear();
        click(button);
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("请选择调节方式：粗调或细调！")}) << button;
        EXPECT_EQ(console->state().coefficients, Coefficients{}) << button;
        EXPECT_EQ(stored("Iadjust", 1), u"1") << button;
    }
    in<QRadioButton>("fine")->click();
    prompter.shown.clear();
    click("increase");
    EXPECT_TRUE(prompter.shown.empty());
    // A fine step is 0.05 %: 1 becomes 1.0005, against 1.01 for a coarse step.
    EXPECT_EQ(stored("Iadjust", 1), u"1.0005");
}

TEST_F(CalibrationWindowTest, BetweenRunsTheReadoutsFollowThePollAndShowEachChannelsCoefficients) {
    sim::Instrument instrument{sim::Config{}};
    connectInstrument(*console);
    ConsoleState& s = console->state();
    // A last run left its texts behind; the window shows what the instrument reads now.
    s.field(Field::LiveVoltage, 0) = QStringLiteral("161.6");
    // The stale "161.6" was set before this exchange, and the readout must show the instrument's
    // current reading instead.
    exchange(*console, instrument);
    settle(*console);
    // Converts a channel's raw readings with its current sampling coefficients, the way the
    // window's readouts are expected to show them.
    const auto reading = [&](int ch) {
        return convertReading(ch, s.rawVolt[ch], s.rawCurr[ch], s.coefficients.Vadjust[ch],
                              s.coefficients.Iadjust[ch]);
    };
    for (int ch = 0; ch < 3; ++ch) {
        const QString n = QString::number(ch + 1);
        EXPECT_EQ(in<QLineEdit>(("voltage" + n).toLatin1().constData())->text(), voltageText(reading(ch).volts));
        EXPECT_EQ(in<QLineEdit>(("current" + n).toLatin1().constData())->text(),
                  currentText(reading(ch).milliamperes));
    }
    EXPECT_NE(in<QLineEdit>("voltage1")->text(), u"161.6");
    QLabel* coefficients2 = in<QLabel>("coefficients2");
    ASSERT_NE(coefficients2, nullptr);
    // The trailing space keeps "1" from matching the start of "1.01", so this check fails once the
    // coefficient moves.
    EXPECT_TRUE(coefficients2->text().contains(u"电压采样校准 1 ")) << qPrintable(coefficients2->text());

    // A coarse step on channel 2's voltage sampling shows in its coefficients and its readout at
    // once, without a run.
    s.rawVolt[1] = 5000;  // 100 V raw: one per cent tells in the shown tenths
    // No run is started: the step alone must update both the coefficients label and the readout.
    choose("channels", QStringLiteral("第2通道校准"));
    choose("items", QStringLiteral("电压采样校准"));
    in<QRadioButton>("coarse")->click();
    click("increase");
    EXPECT_TRUE(coefficients2->text().contains(u"电压采样校准 1.01 ")) << qPrintable(coefficients2->text());
    // The readout changes at once, with no poll in between, and differs from what factor 1 would
    // give for the same raw 5000.
    EXPECT_EQ(in<QLineEdit>("voltage2")->text(), voltageText(convertReading(1, 5000, s.rawCurr[1], 1.01f, 1).volts));
    EXPECT_NE(in<QLineEdit>("voltage2")->text(), voltageText(convertReading(1, 5000, s.rawCurr[1], 1, 1).volts));
    // Channel 1's coefficients stay at 1; only the chosen channel moved.
    EXPECT_TRUE(in<QLabel>("coefficients1")->text().contains(u"电压采样校准 1 "));
}

TEST_F(CalibrationWindowTest, RestoreDefaultsRedrawsThePlotsAtTheirNewZoom) {
    sim::Instrument instrument{sim::Config{}};
    connectInstrument(*console);
    prompter.answers = {true};
    console->toolbarCommand(QStringLiteral("test13"));
    ASSERT_TRUE(console->supervising());
    // Eight samples give the plots a curve to draw, so a redraw at another zoom changes the
    // picture.
    for (int k = 0; k < 8; ++k) {
        exchange(*console, instrument);
        console->acquisitionTick();
        settle(*console);
    }
    console->stopAll();
    settle(*console);
    prompter.shown.clear();
    console->zoomChannels(true);
    console->zoomCombined(true);
    // The image is copied because the plot redraws it in place.
    const QImage before = console->plots().TV[0]->image().copy();
    // Restore asks first, and this Yes lets it reset.
    prompter.answers = {true};
    click("restore");
    ASSERT_EQ(console->plots().hxfd[0], 0.03125f);
    const QImage channel = console->plots().TV[0]->image().copy();
    const QImage group = console->plots().TV16[0]->image().copy();
    EXPECT_NE(channel, before);
    // The zoom commands' own redraw at the same factors draws the same pictures.
    console->zoomChannels(true);
    // Zooming in and back out returns both factors to the restored ones, as checked below. The
    // zoom commands' own redraw must then match what restore drew.
    console->zoomChannels(false);
    console->zoomCombined(true);
    console->zoomCombined(false);
    ASSERT_EQ(console->plots().hxfd[0], 0.03125f);
    ASSERT_EQ(console->plots().hxfd16, 0.125f);
    EXPECT_EQ(console->plots().TV[0]->image(), channel);
    EXPECT_EQ(console->plots().TV16[0]->image(), group);
}

TEST_F(CalibrationWindowTest, RestoreDefaultsResetsEveryChannelAndBothZoomFactorsWhicheverChannelIsChosen) {
    ConsoleState& s = console->state();
    for (int ch = 0; ch < kChannels; ++ch) {
        // Every channel gets off-default coefficients, written to the store, so the reset has
        // something to undo everywhere.
        s.coefficients.Vadjust[ch] = 1.5f;
        s.coefficients.KI[ch] = 0.5f;
    }
    settings->storeCoefficients(s.coefficients);
    console->zoomChannels(true);
    console->zoomCombined(true);
    // Zooming moved the group factor off 0.125, so its reset can be seen.
    ASSERT_NE(settings->read(Section::Canshu, u"hxfd16"), u"0.125");
    // Channel 3 is chosen to show that the reset does not depend on the chosen channel; channel
    // 5's stored Vadjust (index 4) is checked below.
    choose("channels", QStringLiteral("第3通道校准"));
    // It asks first: No keeps every coefficient and zoom factor.
    const Coefficients trimmed = s.coefficients;
    const float zoomed = console->plots().hxfd[0];
    // No answer is scripted here. The unchanged coefficients, stored value and zoom below show the
    // question was refused.
    click("restore");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, u"question");
    EXPECT_EQ(s.coefficients, trimmed);
    EXPECT_EQ(stored("Vadjust", 4), u"1.5");
    EXPECT_EQ(console->plots().hxfd[0], zoomed);
    prompter.shown.clear();
    prompter.answers = {true};
    click("restore");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, u"question");
    EXPECT_EQ(s.coefficients, Coefficients{});
    // Every channel's four coefficients read "1", and each channel's zoom factor is back at
    // 0.03125 in both store and plots.
    for (int ch = 0; ch < kChannels; ++ch) {
        for (const char* key : {"Vadjust", "Iadjust", "KV", "KI"})
            EXPECT_EQ(stored(key, ch), u"1") << key << ch;
        EXPECT_EQ(stored("hxfd", ch), u"0.03125") << ch;
        EXPECT_EQ(console->plots().hxfd[ch], 0.03125f) << ch;
    }
    EXPECT_EQ(settings->read(Section::Canshu, u"hxfd16"), u"0.125");
    EXPECT_EQ(console->plots().hxfd16, 0.125f);

    // 退出 closes the window and it goes away.
    click("close");
    // The window counts as gone only once its pointer in the console window clears, so the pointer
    // is polled.
    EXPECT_TRUE(waitFor([&] { return window->calibrationWindow() == nullptr; }));
}

}  // namespace
