// What reaches the instrument is what the operator meant, through the window and the frames the
// simulated instrument received: refused set-points, the stop frame before the link closes under a
// run (closing the window, 以太网断开), an Ethernet connect nobody answers, why a start button is off,
// and what the status bar announces (a run journal that cannot be written, the settings file at
// start-up).
#include "console/console.h"
#include "window/console_window.h"
#include "window/qt_prompter.h"
#include "link/frames.h"
#include "link/link_texts.h"
#include "link/poll_cycle.h"
#include "settings/field_catalogue.h"
#include "sim/instrument.h"
#include "sim/pty_endpoint.h"
#include "sim/tcp_endpoint.h"
#include "support/event_wait.h"
#include "support/in_process_run.h"
#include "support/raw_peers.h"
#include "support/scripted_prompter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "support/modal_prompter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace varnot;
using namespace varnot::link_texts;
using varnot::testing::waitFor;

namespace {

using varnot::testing::ModalPrompter;

// A console window on a settings file of its own; prepare() writes what the console finds there
// at start-up.
class SafetyWindow : public ::testing::Test {
protected:
    // Derived fixtures such as LinkedWindow call this first, so the settings, console and window
    // exist before any link is made.
    void SetUp() override { bringUp(); }
    // The store is filled with its first values before prepare runs, so prepare only overrides
    // single keys. The console is built only after that, because load() reads the store as it
    // stands at that moment. dbpath is pointed into the temporary directory so run journals never
    // land outside it.
    void bringUp(const std::function<void(SettingsStore&)>& prepare = {}) {
        settings = std::make_unique<SettingsStore>(dir.filePath("s.ini"));
        settings->initialiseMissing();
        settings->write(Section::Canshu, u"dbpath", dir.filePath("db"));
        if (prepare) prepare(*settings);
        // The console holds the prompter and the settings store, so both are members declared
        // before it and are destroyed after it. The date callback is fixed so every date the
        // window shows is the same on each run.
        console = std::make_unique<Console>(*settings, prompter, Timing{0.5}, [] { return QDate(2026, 12, 10); });
        // Reports that no record exists for any index, so a start never meets an earlier record.
        console->recordExists = [](int) { return false; };
        console->load();
        // Built after load() so the window's widgets show the loaded state from the first paint.
        window = std::make_unique<ConsoleWindow>(*console);
        window->show();
        // A fatal failure here returns only from bringUp, but gtest still skips the test body
        // because SetUp ended with a fatal failure.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Keyboard entry and focus waits in enter() only work once the window is the active one,
        // so activation is requested and then awaited.
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The window refers to the console, so it goes first. closeAll then shuts any serial port or
    // socket still open. The null check covers a test that reset the console and failed before
    // building a new one.
    void TearDown() override {
        window.reset();
        if (console) console->connection().closeAll();
    }

    ConsoleState& state() { return console->state(); }
    QString field(Field f, int ch) const { return console->state().field(f, ch); }
    // Looks the widget up by object name anywhere under the window. A miss is a non-fatal failure
    // and returns null, so the test continues and the name appears in the report.
    template <typename T>
    T* named(const QString& name) {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QLineEdit* box(Field f, int ch) {
        // The object name is the field's legacy id followed by the channel in parentheses, so an
        // id X on channel 2 gives "X(2)".
        return named<QLineEdit>(QString::fromLatin1(fieldSpec(f).legacyId) + QStringLiteral("(%1)").arg(ch));
    }
    // Toolbar buttons are found as actions by object name, for example "test16".
    QAction* button(const QString& key) { return named<QAction>(key); }
    // Clicks the widget the toolbar made for the action instead of calling trigger(), so a
    // disabled button ignores the click just as it would for the operator.
    void click(const QString& key) {
        QToolBar* bar = window->findChild<QToolBar*>();
        QTest::mouseClick(bar->widgetForAction(button(key)), Qt::LeftButton);
    }
    // findChildren searches recursively, so entries in submenus are found too. Matching is on the
    // exact text, accelerator marks included. A miss records a failure and returns null.
    QAction* menuEntry(const QString& text) {
        for (QAction* a : window->menuBar()->findChildren<QAction*>())
            if (a->text() == text) return a;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }
    // Returns a placeholder when the label is missing, so the comparison fails with readable text
    // instead of dereferencing null.
    QString statusText(const char* name) {
        const QLabel* label = named<QLabel>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<no label>");
    }
    // Types a whole entry as the operator does and ends it with Return.
    void enter(Field f, int ch, const QString& text) {
        // Fields from ElecCurrent onward in the Field order live on tab 4 and all earlier ones on
        // tab 3. The box must be on the shown tab to take focus.
        window->showTab(f >= Field::ElecCurrent ? 4 : 3);
        QLineEdit* edit = box(f, ch);
        edit->setFocus();
        // Focus arrives through the event loop, so typing before it lands would miss the box.
        ASSERT_TRUE(waitFor([&] { return edit->hasFocus(); }));
        // Selecting all first makes the typed text replace the box's whole content instead of
        // being inserted into it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Return ends the entry, and the whole-entry range check runs then, as the VrRatio test
        // shows.
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Members are destroyed in reverse order: window, console, settings, prompter, and last the
    // directory, so s.ini is removed only after the store that writes it is gone.
    QTemporaryDir dir;
    ModalPrompter prompter;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Console> console;
    std::unique_ptr<ConsoleWindow> window;
};

// The window connected over Ethernet to the simulated instrument, with the frames it received.
class LinkedWindow : public SafetyWindow {
protected:
    // The base SetUp runs first so the link starts on a window that is already up.
    void SetUp() override {
        SafetyWindow::SetUp();
        sim::Config config;
        // With a steady bath reading the temperature gate opens and stays open, so the start
        // buttons become enabled.
        config.link.steadyTemperature = true;
        instrument = std::make_unique<sim::Instrument>(config);
        endpoint = std::make_unique<sim::TcpEndpoint>(*instrument);
        // Handshake frames and frames that do not decode are dropped, so received holds only the
        // command frames, in the order the instrument got them.
        endpoint->setFrameObserver([this](const QByteArray& frame) {
            if (const auto c = sim::Instrument::decodeCommand(frame); c && !c->handshake) received.push_back(*c);
        });
        // Port 0 lets the system choose a free port, which is read back through port() for the
        // console.
        ASSERT_TRUE(endpoint->listen(0));
        // The address and port are put straight into the state instead of being typed, so only the
        // connect path itself is exercised here.
        state().ipAddress = QStringLiteral("127.0.0.1");
        state().tcpPort = QString::number(endpoint->port());
        menuEntry(QStringLiteral("以太网连接"))->trigger();
        ASSERT_TRUE(waitFor([&] { return console->connection().ethernetConfirmed(); }));
        // Waits for both the temperature flag and the 1-6 start button, because a start clicked
        // before then would be ignored.
        ASSERT_TRUE(waitFor([&] { return state().tempOk && button(QStringLiteral("test16"))->isEnabled(); }));
        for (int c = 0; c < kChannels; ++c) state().field(Field::DelayTime, c) = QStringLiteral("600");
    }
    // Lets two more frames reach the instrument and their answers come back.
    void twoPolls() {
        // Counts from the answers already given, so the wait needs two fresh round trips. A frame
        // built before the preceding step has then been followed by one built after it.
        const int seen = instrument->pollsAnswered();
        ASSERT_TRUE(waitFor([&] { return instrument->pollsAnswered() >= seen + 2; }));
        // Lets the console handle the last answer before the caller reads received or the state.
        QCoreApplication::processEvents();
    }
    void startChannel1() {
        // The single true answers the start question; the wait then needs more than three polls
        // and a last frame that carries the active run word.
        prompter.answers = {true};
        click(QStringLiteral("test16"));
        ASSERT_TRUE(console->supervising());
        ASSERT_TRUE(waitFor([&] { return state().n > 3 && !received.empty() && received.back().runCommand == kRunCommandActive; }));
    }
    // The frame a stopped run leaves the instrument with: no run word, every channel off.
    static void expectStopFrame(const sim::DecodedCommand& c, const char* when) {
        // Only channels 1-3 are checked for being off.
        EXPECT_EQ(c.runCommand, kRunCommandIdle) << when;
        EXPECT_EQ(c.n, 0) << when;
        for (int ch = 0; ch < 3; ++ch) EXPECT_FALSE(c.channelOn(ch)) << when << " ch" << ch + 1;
    }

    std::unique_ptr<sim::Instrument> instrument;
    std::unique_ptr<sim::TcpEndpoint> endpoint;
    std::vector<sim::DecodedCommand> received;
};

}  // namespace

// --- Set-points ----------------------------------------------------------------------------------

TEST_F(LinkedWindow, ARefusedSetPointNeverReachesTheInstrument) {
    // Each case is one entry: the channel and field, the text typed, and the only message expected
    // for it.
    struct Case {
        Field field;
        int ch;
        const char* typed;
        const char* refusal;
    };
    const Case cases[] = {
        {Field::FormationVoltage, 0, "25O", "化成电压的范围是1～1000V，请重新输入！"},  // a 250 V foil, one letter off
        {Field::FormationVoltage, 3, "1500", "化成电压的范围是1～1000V，请重新输入！"},
        {Field::TestCurrent, 1, "255", "测试电流的范围是0.2～15mA，请重新输入！"},
    };
    // A valid 250 on channel 1 shows up on channel 6 too, so entries are copied across linked
    // channels; that is why every channel is snapshotted below.
    enter(Field::FormationVoltage, 0, QStringLiteral("250"));
    ASSERT_EQ(field(Field::FormationVoltage, 5), u"250");
    for (const Case& c : cases) {
        twoPolls();
        // Baseline frame, read after two polls so it reflects the previous case.
        const sim::DecodedCommand before = received.back();
        PerChannel<QString> kept;
        for (int ch = 0; ch < kChannels; ++ch) kept[ch] = field(c.field, ch);
        // Cleared so messages() holds only what this entry showed.
        prompter.shown.clear();
        enter(c.field, c.ch, QString::fromUtf8(c.typed));
        EXPECT_EQ(prompter.messages(), QStringList{QString::fromUtf8(c.refusal)}) << c.typed;
        // Neither the field nor a linked one changed, and each box shows its last valid value.
        for (int ch = 0; ch < kChannels; ++ch) {
            EXPECT_EQ(field(c.field, ch), kept[ch]) << c.typed << " ch" << ch + 1;
            EXPECT_EQ(box(c.field, ch)->text(), kept[ch]) << c.typed << " ch" << ch + 1;
        }
        // Two more polls give the console a chance to send the refused value. The voltage and
        // current codes must match the baseline on every channel.
        twoPolls();
        const sim::DecodedCommand after = received.back();
        for (int ch = 0; ch < kChannels; ++ch) {
            EXPECT_EQ(after.voltageCode[ch], before.voltageCode[ch]) << c.typed << " ch" << ch + 1;
            EXPECT_EQ(after.currentCode[ch], before.currentCode[ch]) << c.typed << " ch" << ch + 1;
        }
    }
}

TEST_F(SafetyWindow, VrRatioTakesValidTextsAsTypedAndRefusesTheRestAtTheEnd) {
    // Every valid change is taken and copied at once; a text on its way to a value shows no box.
    window->showTab(3);
    // Backspace after select-all empties the box, so each following keystroke is seen as a whole
    // text.
    QLineEdit* edit = box(Field::VrRatio, 0);
    edit->setFocus();
    ASSERT_TRUE(waitFor([&] { return edit->hasFocus(); }));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Every valid keystroke is stored at once, and channel 3 receives the copy straight away.
    QTest::keyClicks(edit, QStringLiteral("8"));
    EXPECT_EQ(field(Field::VrRatio, 2), u"8");
    QTest::keyClicks(edit, QStringLiteral("5"));
    EXPECT_EQ(field(Field::VrRatio, 2), u"85");
    EXPECT_TRUE(prompter.messages().isEmpty());
    // "850" is out of range, so it is not stored and no box is shown while typing.
    QTest::keyClicks(edit, QStringLiteral("0"));  // 850: refused when the entry ends
    EXPECT_EQ(field(Field::VrRatio, 2), u"85");
    // Return ends the entry: one refusal is shown, the box goes back to 85, and channel 1 still
    // holds 85.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Vr取值比的范围是1～100%，请重新输入！")});
    EXPECT_EQ(edit->text(), u"85");
    EXPECT_EQ(field(Field::VrRatio, 0), u"85");
}

TEST_F(SafetyWindow, FieldsThatDecideARunningTestsEndOrRecordCannotBeEditedWhileItsGroupRuns) {
    // Only channels 1-3 are started, so group 4-6 serves as the control.
    varnot::testing::connectInstrument(*console);
    prompter.answers = {true};
    click(QStringLiteral("test13"));
    ASSERT_TRUE(console->supervising());
    const Field locked[] = {Field::DelayTime,    Field::VrRatio,    Field::RiseTimeLimit, Field::WaterTemperature,
                            Field::TvTestNumber, Field::TvOperator, Field::TvTestDate};
    for (Field f : locked) {
        // Index 2 is in the running group, so its box is off; index 4 is in group 4-6 and stays
        // editable.
        EXPECT_FALSE(box(f, 2)->isEnabled()) << fieldSpec(f).legacyId;
        EXPECT_TRUE(box(f, 4)->isEnabled()) << fieldSpec(f).legacyId;  // group 4-6 runs nothing
    }
    prompter.answers = {false};  // the save question
    // The stop16 click ends the run. The false answer declines saving, and the wait covers both
    // supervision and saving, since the boxes unlock only after both end.
    click(QStringLiteral("stop16"));
    ASSERT_TRUE(waitFor([&] { return !console->supervising() && !console->saving(); }));
    for (Field f : locked) EXPECT_TRUE(box(f, 2)->isEnabled()) << fieldSpec(f).legacyId;
}

// --- Closing and stopping ----------------------------------------------------------------------

TEST_F(LinkedWindow, ClosingTheWindowDuringARunStopsTheInstrumentBeforeTheLinkCloses) {
    startChannel1();
    prompter.answers = {true};
    // The close is deferred and returns false; the window hides by itself later.
    EXPECT_FALSE(window->close());  // not yet: the stop frame is on its way
    const auto* asked = prompter.find(QStringLiteral("测试正在进行，确定要退出吗？"));
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(asked->defaultNo);
    // Hiding waits for the stop frame to be sent and handled.
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }));
    ASSERT_FALSE(received.empty());
    expectStopFrame(received.back(), "the last frame before the link closed");
    // The link is closed, no save question was asked, and no poll-failure message was shown.
    EXPECT_FALSE(console->connection().ethernetConfirmed());
    EXPECT_EQ(prompter.count(QStringLiteral("测试结束，需要保存吗？")), 0);
    EXPECT_EQ(prompter.count(kPollFailure), 0);
    EXPECT_FALSE(console->supervising());
}

TEST_F(LinkedWindow, ClosingWaitsForTheAnswerToTheStopBoundedWhenNoneComes) {
    startChannel1();
    // The instrument reads the stop frame but never answers it.
    int stopFrames = 0;
    // Replaces the fixture's observer. From the first stop frame on the instrument falls silent,
    // so each resend of the stop times out.
    endpoint->setFrameObserver([&](const QByteArray& frame) {
        const auto c = sim::Instrument::decodeCommand(frame);
        if (!c || c->handshake) return;
        received.push_back(*c);
        if (c->runCommand == kRunCommandIdle && c->n == 0) {
            ++stopFrames;
            instrument->linkFaults().silent = true;
        }
    });
    prompter.answers = {true};
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }));
    // Sent as a poll is, once and twice more after each time-out, then the window closed anyway.
    EXPECT_EQ(stopFrames, PollCycle::kTimeoutsPerFailure);
    expectStopFrame(received.back(), "the last frame before the link closed");
    EXPECT_EQ(prompter.count(kPollFailure), 0);
}

TEST_F(LinkedWindow, DisconnectingEthernetDuringARunAsksFirstAndStopsTheRunAsTheOperators) {
    startChannel1();
    // While connected the Ethernet button carries the disconnect caption.
    ASSERT_EQ(button(kKeyEthernet)->text(), kEthernetDisconnect);
    // No (the default) keeps the run and the link.
    prompter.answers = {false};
    click(kKeyEthernet);
    const auto* asked = prompter.find(kCloseLinkDuringRun);
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(asked->defaultNo);
    // More than one further poll proves the run kept going after the refusal.
    const int n = state().n;
    ASSERT_TRUE(waitFor([&] { return state().n > n + 1; }));
    EXPECT_TRUE(console->supervising());
    EXPECT_TRUE(console->connection().ethernetConfirmed());

    // Yes: the instrument is told the run stopped, then the link closes; the operator is told it
    // was their stop, and the run ends with its save question after that.
    prompter.shown.clear();
    // True answers the close question, and false declines the save question that follows.
    prompter.answers = {true, false};
    click(kKeyEthernet);
    ASSERT_TRUE(waitFor([&] { return !console->supervising() && !console->saving(); }));
    expectStopFrame(received.back(), "the last frame before the link closed");
    // g_Connect is back to 0 once the link is closed.
    EXPECT_EQ(state().g_Connect, 0);
    EXPECT_EQ(prompter.count(kPollFailure), 0);
    // Order check: the stopped-by-close notice must come before the save question.
    const int stopped = prompter.indexOf(kRunStoppedByClose);
    const int saveQuestion = prompter.indexOf(QStringLiteral("测试结束，需要保存吗？"));
    ASSERT_GE(stopped, 0);
    EXPECT_GT(saveQuestion, stopped);
}

TEST_F(SafetyWindow, ClosingTheSerialPortDuringARunAsksFirstAndStopsTheRunAsTheOperators) {
    sim::Config config;
    config.link.steadyTemperature = true;
    sim::Instrument instrument{config};
    // The pty endpoint makes a link at a path inside the temporary directory.
    sim::PtyEndpoint pty(instrument, dir.filePath(QStringLiteral("com2")));
    ASSERT_TRUE(pty.open()) << pty.errorString().toStdString();
    std::vector<sim::DecodedCommand> received;
    pty.setFrameObserver([&](const QByteArray& frame) {
        if (const auto c = sim::Instrument::decodeCommand(frame); c && !c->handshake) received.push_back(*c);
    });
    // compath(2) tells the COM2 entry to open the pty's link path.
    settings->write(Section::Canshu, u"compath(2)", pty.linkPath());
    menuEntry(QStringLiteral("COM2"))->trigger();
    // The port counts as usable only once it is open and the scan has finished.
    ASSERT_TRUE(waitFor([&] { return console->connection().serialOpen() && !console->connection().scanning(); }));
    ASSERT_TRUE(waitFor([&] { return state().tempOk && button(QStringLiteral("test16"))->isEnabled(); }));
    for (int c = 0; c < kChannels; ++c) state().field(Field::DelayTime, c) = QStringLiteral("600");
    prompter.answers = {true};
    click(QStringLiteral("test16"));
    ASSERT_TRUE(waitFor([&] { return state().n > 3 && !received.empty() && received.back().runCommand == kRunCommandActive; }));

    prompter.answers = {false};
    menuEntry(QStringLiteral("关闭串口"))->trigger();
    const auto* asked = prompter.find(kCloseLinkDuringRun);
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(asked->defaultNo);
    EXPECT_TRUE(console->supervising());
    EXPECT_TRUE(console->connection().serialOpen());

    prompter.shown.clear();
    prompter.answers = {true, false};
    menuEntry(QStringLiteral("关闭串口"))->trigger();
    ASSERT_TRUE(waitFor([&] { return !console->supervising() && !console->saving(); }));
    EXPECT_FALSE(console->connection().serialOpen());
    // Only channel 1 is checked for being off here.
    EXPECT_EQ(received.back().runCommand, kRunCommandIdle);
    EXPECT_EQ(received.back().n, 0);
    EXPECT_FALSE(received.back().channelOn(0));
    EXPECT_EQ(prompter.count(kPollFailure), 0);
    const int stopped = prompter.indexOf(kRunStoppedByClose);
    ASSERT_GE(stopped, 0);
    EXPECT_GT(prompter.indexOf(QStringLiteral("测试结束，需要保存吗？")), stopped);
}

TEST_F(SafetyWindow, AQuestionThatGivesSomethingUpHasNoAsItsDefaultButton) {
    // The window's own boxes: Return answers with the default button.
    QtPrompter boxes(window.get());
    struct Case {
        const char* what;
        std::function<bool()> ask;
        bool returnMeans;
    };
    const Case cases[] = {
        {"a plain question", [&] { return boxes.question(QStringLiteral("您确定要开始运行吗？"), QStringLiteral("信息提示")); }, true},
        {"closing during a run", [&] { return boxes.askDefaultNo(QStringLiteral("测试正在进行，确定要退出吗？"), QStringLiteral("信息提示")); }, false},
    };
    for (const Case& c : cases) {
        bool pressed = false;
        // A 10 ms timer runs inside the box's modal loop. It presses Return once on the active
        // box, and the flag stops a second press while the box is still closing.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || pressed) return;
            pressed = true;
            QTest::keyClick(box, Qt::Key_Return);
        });
        poll.start(10);
        // ask() blocks until the box closes and returns whether the answer was yes.
        EXPECT_EQ(c.ask(), c.returnMeans) << c.what;
        EXPECT_TRUE(pressed) << c.what;
    }
}

TEST_F(SafetyWindow, AnEthernetConnectNobodyAnswersFailsWithTheConnectFailureMessage) {
    varnot::testing::UnansweredTcpPort nobody;
    ASSERT_NE(nobody.port(), 0);
    // The port accepts no answer, so the connect stays pending instead of being refused.
    ASSERT_TRUE(nobody.connectHangs(300));
    state().ipAddress = QStringLiteral("127.0.0.1");
    state().tcpPort = QString::number(nobody.port());
    menuEntry(QStringLiteral("以太网连接"))->trigger();
    // g_Connect reads 2 while the attempt is still outstanding.
    EXPECT_EQ(state().g_Connect, 2);
    // A long wait bound, since the failure comes only when the connect gives up.
    ASSERT_TRUE(waitFor([&] { return prompter.count(kNotConnected) == 1; }, 20000));
    EXPECT_EQ(state().g_Connect, 0);
    // Panel 6 carries the Ethernet status text, and the entry is enabled again for a retry.
    EXPECT_EQ(state().statusPanels[6], kEthernetFailed);
    EXPECT_TRUE(menuEntry(QStringLiteral("以太网连接"))->isEnabled());
}

// --- Reasons before the start --------------------------------------------------------------------

TEST_F(SafetyWindow, AStartButtonOffBeforeAnyReadingSaysSo) {
    // Before any reading the button is off, and the same reason shows in its tooltip and in the
    // status bar. test13 is on and shows its caption.
    EXPECT_FALSE(button(QStringLiteral("test46"))->isEnabled());
    EXPECT_EQ(button(QStringLiteral("test46"))->toolTip(), kNoTemperatureRead);
    EXPECT_EQ(statusText("startReason"), kNoTemperatureRead);
    EXPECT_EQ(button(QStringLiteral("test13"))->toolTip(), u"1-3测试开始");  // enabled: its caption
}

TEST_F(LinkedWindow, AStartButtonTheBathSwitchedOffSaysWhyWithTheReadingAndTheWindow) {
    EXPECT_TRUE(statusText("startReason").isEmpty());
    // A reading of 80 is outside the window named in the message, so all three starts go off.
    instrument->linkFaults().testTemperatureC = 80.0;
    ASSERT_TRUE(waitFor([&] { return !button(QStringLiteral("test13"))->isEnabled(); }));
    const QString why = QStringLiteral("水温 80.0 ℃ 不在 83.5–87.5 ℃ 之间，不能开始测试");
    for (const char* key : {"test13", "test46", "test16"}) EXPECT_EQ(button(QString::fromLatin1(key))->toolTip(), why) << key;
    EXPECT_EQ(statusText("startReason"), why);
    // A reading of 85 inside the window clears the reason and restores the caption.
    instrument->linkFaults().testTemperatureC = 85.0;
    ASSERT_TRUE(waitFor([&] { return button(QStringLiteral("test13"))->isEnabled(); }));
    EXPECT_TRUE(statusText("startReason").isEmpty());
    EXPECT_EQ(button(QStringLiteral("test13"))->toolTip(), u"1-3测试开始");
}

// --- What the status bar announces -------------------------------------------------------------------

TEST_F(SafetyWindow, ARunJournalThatCannotBeWrittenIsAnnouncedInTheStatusBar) {
    // The folder of the local databases lies under a plain file: nothing can be written there.
    QFile blocker(dir.filePath("blocker"));
    // A plain file named blocker means the path blocker/db cannot be created as a folder.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    settings->write(Section::Canshu, u"dbpath", dir.filePath("blocker/db"));
    EXPECT_TRUE(statusText("notices").isEmpty());
    varnot::testing::connectInstrument(*console);
    prompter.answers = {true};
    click(QStringLiteral("test13"));
    ASSERT_TRUE(console->supervising());
    // The notice appears when the run starts and names the unwritable path.
    EXPECT_TRUE(statusText("notices").startsWith(QStringLiteral("运行记录无法写入，测试中断时数据无法恢复：") +
                                                 dir.filePath("blocker/db")))
        << statusText("notices").toStdString();
}

TEST_F(SafetyWindow, StartUpAnnouncesADamagedSettingsFileAndTheValuesItReplaced) {
    // Torn down window first, then console, then store, because each refers to the next.
    window.reset();
    console.reset();
    settings.reset();
    {
        QFile f(dir.filePath("s.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The explicit length of 19 keeps the NUL byte: 9 bytes for the section line, 8 for the
        // key, 1 for the NUL, 1 for the newline. Built from a plain char pointer, the array would
        // stop at the NUL.
        f.write(QByteArray("[canshu]\nhcdy(0)=\0\n", 19));
    }
    QStringList logged;
    // A QtMessageHandler is a plain function pointer, so the lambda cannot capture; a static
    // pointer carries the list to it.
    static QStringList* log = nullptr;
    log = &logged;
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (log) *log << m;
    });
    // Damaged: set aside, and the console starts from the first values.
    settings = std::make_unique<SettingsStore>(dir.filePath("s.ini"));
    // A non-empty path means the damaged file was moved aside.
    const QString aside = settings->setAsideFile();
    ASSERT_FALSE(aside.isEmpty());
    settings->initialiseMissing();
    // A value the first values would not hold, written as a hand edit would.
    settings->write(Section::Canshu, u"csdl(1)", QStringLiteral("255"));
    console = std::make_unique<Console>(*settings, prompter, Timing{0.5}, [] { return QDate(2026, 12, 10); });
    console->load();
    window = std::make_unique<ConsoleWindow>(*console);
    window->show();
    // Restored before the checks so later messages never reach the local list after it is gone.
    qInstallMessageHandler(before);
    log = nullptr;
    const QString damaged = QStringLiteral("设置文件已损坏：") + dir.filePath("s.ini") + QStringLiteral("，已移至") + aside +
                            QStringLiteral("，各项设置恢复为初始值");
    const QString replaced = QStringLiteral("设置文件中的无效值已用替代值代替：csdl(1)");
    // Both notices share the status label, joined by two spaces, and each is logged once.
    EXPECT_EQ(statusText("notices"), damaged + QStringLiteral("  ") + replaced);
    EXPECT_EQ(logged.count(damaged), 1);
    EXPECT_EQ(logged.count(replaced), 1);
    EXPECT_EQ(field(Field::TestCurrent, 1), u"2");
}
