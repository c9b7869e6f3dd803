// The console window around a running test, through its real widgets: the editors, switches and
// the 新建 commands a run locks, selection boxes under a passing mouse wheel, and a refused date.
#include "window/console_window.h"
#include "support/console_fixture.h"
#include "support/event_wait.h"
#include "support/in_process_run.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace varnot;

namespace {

class EntriesWindow : public varnot::testing::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        window = std::make_unique<ConsoleWindow>(*console);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Matches the whole caption exactly and returns the first such action in findChildren order.
    // When none matches it records a non-fatal failure and returns nullptr, so the test carries
    // on.
    QAction* action(const char* text) const {
        for (QAction* a : window->findChildren<QAction*>())
            if (a->text() == QString::fromUtf8(text)) return a;
        ADD_FAILURE() << "no action " << text;
        return nullptr;
    }
    // Looks up by object name, such as "Text1(0)", not by shown text. A missing name is reported
    // the same non-fatal way.
    QWidget* editor(const char* name) const {
        auto* w = window->findChild<QWidget*>(QString::fromLatin1(name));
        if (!w) ADD_FAILURE() << "no editor " << name;
        return w;
    }
    // Frames are matched by their exact title, including any full-width colon such as in
    // "水煮参数1-3：".
    QGroupBox* box(const char* title) const {
        for (QGroupBox* b : window->findChildren<QGroupBox*>())
            if (b->title() == QString::fromUtf8(title)) return b;
        ADD_FAILURE() << "no frame " << title;
        return nullptr;
    }
    // The window is made active first because a widget in an inactive window does not report
    // hasFocus. The result is whether focus arrived within waitFor's wait.
    bool focus(QWidget* w) {
        QApplication::setActiveWindow(window.get());
        w->setFocus();
        return varnot::testing::waitFor([w] { return w->hasFocus(); });
    }
    // Builds a wheel event at the widget's centre with an angle delta of -120 per step, so steps =
    // 1 is one notch toward the user. sendEvent delivers it synchronously, so the checks that
    // follow already see its effect.
    static void wheel(QWidget* w, int steps) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }

    std::unique_ptr<ConsoleWindow> window;
};

}  // namespace

TEST_F(EntriesWindow, ARunLocksTheEditorsSwitchesAndNewOfItsChannelsUntilItEnds) {
    // One editor by object name, and whether it must stay enabled while a run is on. With no run,
    // every listed editor must be enabled.
    struct Expect {
        const char* editor;
        bool enabledDuringRun;
    };
    const Expect editors[] = {
        {"Text1(0)", false},  {"Text1(4)", false},  // 化成电压 is linked among all six
        {"Text3(2)", false},  {"Combo1(1)", false}, {"Combo2(0)", false},
        {"Text2(0)", false},  {"Text4(2)", false},  {"Text14(1)", false},  // where the test ends, its record
        {"Text3(3)", true},   {"Combo1(3)", true},  {"Text2(3)", true},
    };
    const std::pair<const char*, bool> frames[] = {
        {"测试参数1-3", false},   {"参数联动1-3", false}, {"水煮参数1-3：", false},
        {"水煮参数4-6：", false}, {"测试参数4-6", true},  {"参数联动4-6", true},
    };
    // With running false, every editor, every frame and both 新建 actions must be enabled. With
    // running true, each editor and frame follows its own flag and both 新建 actions must be
    // disabled.
    const auto expectAll = [&](bool running) {
        for (const Expect& e : editors)
            EXPECT_EQ(editor(e.editor)->isEnabled(), running ? e.enabledDuringRun : true) << e.editor;
        for (const auto& [title, enabled] : frames) EXPECT_EQ(box(title)->isEnabled(), running ? enabled : true) << title;
        EXPECT_EQ(action("新建文件")->isEnabled(), !running);
        EXPECT_EQ(action("新建")->isEnabled(), !running);
    };
    expectAll(false);

    varnot::testing::connectInstrument(*console);
    sim::Config config;
    config.clock = sim::ClockMode::SampleIndex;
    config.link.steadyTemperature = true;
    instrument = std::make_unique<sim::Instrument>(config);
    prompter.answers = {true, false};
    action("1-3测试开始")->trigger();
    ASSERT_TRUE(console->supervising());
    varnot::testing::runToEnd(*console, *instrument, 5);
    expectAll(true);

    // A 新建 that still reached the model changes nothing of the run.
    const QString panel = console->state().statusPanels[0];
    // Called on the console directly, past the disabled actions, to show the model side also
    // leaves the run's status panel 0 as it was.
    console->resetChannels();
    EXPECT_EQ(console->state().statusPanels[0], panel);

    // settle lets the stop finish before supervising and the widgets' enabled state are checked.
    action("1-3测试停止")->trigger();
    varnot::testing::settle(*console);
    ASSERT_FALSE(console->supervising());
    expectAll(false);
}

TEST_F(EntriesWindow, APositionBoxChangesOnlyOnAWheelAimedAtIt) {
    window->showTab(3);
    auto* combo = qobject_cast<QComboBox*>(editor("Combo1(0)"));
    ASSERT_TRUE(combo);
    ASSERT_FALSE(combo->hasFocus());
    // The combo has no focus here, so the wheel must leave both the box and its field at "HL".
    wheel(combo, 1);
    EXPECT_EQ(combo->currentText(), u"HL");
    EXPECT_EQ(field(Field::TvPosition, 0), u"HL");
    // The batch date is a selection box too.
    auto* date = window->findChild<QAbstractSpinBox*>();
    ASSERT_TRUE(date);
    const QString shown = date->text();
    // The wheel over the date box, also unfocused, must leave its shown text unchanged.
    wheel(date, 1);
    EXPECT_EQ(date->text(), shown);

    // Aimed at the box (it has the focus), the wheel steps through the codes.
    ASSERT_TRUE(focus(combo));
    wheel(combo, 1);
    EXPECT_EQ(combo->currentText(), u"TL");
    EXPECT_EQ(field(Field::TvPosition, 0), u"TL");
}

TEST_F(EntriesWindow, ADateThatIsNoDateIsRefusedAndTheEditorShowsTheDateKept) {
    window->showTab(3);
    auto* edit = qobject_cast<QLineEdit*>(editor("Text24(0)"));
    ASSERT_TRUE(edit);
    ASSERT_TRUE(focus(edit));
    edit->selectAll();
    // selectAll makes the single "5" replace the whole text, and Return commits it. The refused
    // entry leaves the field and the editor at the date already held and raises exactly one
    // message.
    QTest::keyClicks(edit, QStringLiteral("5"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(field(Field::TvTestDate, 0), u"2026/12/10");
    EXPECT_EQ(edit->text(), u"2026/12/10");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("测试日期应为有效日期（yyyy/mm/dd或yyyy-mm-dd），请重新输入！")});

    edit->selectAll();
    // The dash form is accepted and stored exactly as typed, not rewritten to slashes.
    QTest::keyClicks(edit, QStringLiteral("2026-12-09"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(field(Field::TvTestDate, 0), u"2026-12-09");
}
