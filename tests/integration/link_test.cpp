// The link through its real path: the console's serial port on pseudo-terminals and its TCP socket
// on loopback, with the simulated instrument at the other end.
#include "console/console.h"
#include "link/link_texts.h"
#include "sim/instrument.h"
#include "sim/pty_endpoint.h"
#include "sim/tcp_endpoint.h"
#include "support/event_wait.h"
#include "support/raw_peers.h"
#include "support/scripted_prompter.h"

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace varnot;
using namespace varnot::link_texts;
using varnot::testing::PeerReply;
using varnot::testing::RawPtyPeer;
using varnot::testing::RawTcpPeer;
using varnot::testing::runFor;
using varnot::testing::ScriptedPrompter;
using varnot::testing::waitFor;

namespace {

// One simulated instrument on its own pseudo-terminal, plus what its endpoint saw. The fixture
// owns each one through a unique_ptr in ports, so a reference handed out by instrumentOn stays
// valid when later ports are added.
struct SimulatedPort {
    std::unique_ptr<sim::Instrument> instrument;
    std::unique_ptr<sim::PtyEndpoint> endpoint;
    // Counted by the frame observer that instrumentOn installs; the handshake is one frame, so a
    // port the scan only tried and then passed reads 1.
    int framesSeen = 0;
    QByteArray lastFrame;
};

// Each test gets its own temporary directory with a settings file, a Console built on it, and one
// ScriptedPrompter. The prompter outlives any console that makeConsole replaces, so its shown list
// must be cleared by tests that loop.
class LinkTest : public ::testing::Test {
protected:
    // All twelve port paths point at files that do not exist. A scan can therefore only reach
    // ports that a test later maps with instrumentOn, and any other port fails to open.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<SettingsStore>(dir.filePath("settings.ini"));
        settings->initialiseMissing();
        for (int p = 1; p <= 12; ++p)
            settings->write(Section::Canshu, indexedKey("compath", p), dir.filePath(QString("absent%1").arg(p)));
        // Shortened intervals keep the tests fast; tests that need the real timing rebuild the
        // console with Timing{1.0}.
        makeConsole(Timing{0.25});
    }

    // Replaces the console, destroying the old one along with its connection and poll cycle.
    // load() reads the settings as they are now, so values written before this call (such as the
    // hcdy entry in the last test) take effect.
    void makeConsole(Timing timing) {
        console = std::make_unique<Console>(*settings, prompter, timing);
        console->load();
    }

    ConsoleState& state() { return console->state(); }

    // Builds an instrument with the given config, serves it on dir/comN, and points setting
    // compath(N) at that path. The tests connect right after this without reloading the console. A
    // failure to open is only an EXPECT, so the test goes on and fails later at the connect.
    SimulatedPort& instrumentOn(int port, sim::Config config = {}) {
        auto sp = std::make_unique<SimulatedPort>();
        sp->instrument = std::make_unique<sim::Instrument>(config);
        const QString path = dir.filePath(QString("com%1").arg(port));
        sp->endpoint = std::make_unique<sim::PtyEndpoint>(*sp->instrument, path);
        // The lambda captures the raw pointer because sp is moved into ports below. The pointer
        // stays valid for as long as ports holds the object.
        SimulatedPort* raw = sp.get();
        sp->endpoint->setFrameObserver([raw](const QByteArray& frame) {
            ++raw->framesSeen;
            raw->lastFrame = frame;
        });
        EXPECT_TRUE(sp->endpoint->open()) << sp->endpoint->errorString().toStdString();
        settings->write(Section::Canshu, indexedKey("compath", port), path);
        ports.push_back(std::move(sp));
        return *ports.back();
    }

    // Used by the scan tests: in the scan test a silent port sees exactly one frame, the
    // handshake, before the scan closes it and moves on.
    static sim::Config silent() {
        sim::Config c;
        c.link.silent = true;
        return c;
    }

    // Blocks until the scan is over but does not assert how it ended. Callers check the messages,
    // the status panel or serialOpen themselves.
    void connectSerial(int port) {
        console->connection().serialConnect(port);
        ASSERT_TRUE(waitFor([&] { return !console->connection().scanning(); }));
    }

    // Returns without waiting. Callers wait for g_Connect or ethernetConfirmed, because the
    // connect finishes later in the event loop.
    void connectEthernet(quint16 port) {
        state().ipAddress = QStringLiteral("127.0.0.1");
        state().tcpPort = QString::number(port);
        console->connection().ethernetToggle();
    }

    // 1-3测试开始 answered Yes, with no stored record in the way.
    void startRun() {
        // Any test number counts as new, so the start is never held up by a question about an
        // existing record.
        console->recordExists = [](int) { return false; };
        // A test left unsaved on the channels is given up first.
        if (console->unsavedTest()) prompter.answers.push_back(true);
        // Answers are pushed in the order the questions come: the give-up answer, when queued,
        // goes before the answer to the start question.
        prompter.answers.push_back(true);
        console->toolbarCommand(kKeyTest13);
    }

    // Every text the link's status panel shows, in order.
    void recordLinkPanel() {
        // Fires on every Console::changed but records panel 6 only when its text differs from the
        // last one kept. A run that waits and then resumes therefore reads as three entries, e.g.
        // {ok, waiting, ok}. The console is the context object, so the connection ends with it.
        QObject::connect(console.get(), &Console::changed, console.get(), [this] {
            if (linkPanel.isEmpty() || linkPanel.last() != state().statusPanels[6])
                linkPanel << state().statusPanels[6];
        });
    }

    // A run of channels 1 to 3 as the run control leaves it after its start.
    void runStarted() {
        // Puts the state straight into "running, first sample" without the start question, so a
        // link failure takes the path that stops the channels and clears testRun.
        state().n = 1;
        state().testRun = true;
        for (int c = 0; c < 3; ++c) state().chStopped[c] = false;
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Console> console;
    std::vector<std::unique_ptr<SimulatedPort>> ports;
    // Filled only by recordLinkPanel; the second half of the bath test clears it before starting
    // again.
    QStringList linkPanel;
};

// Compared with the texts the prompter showed, exactly as written.
const QString kStartQuestion = QStringLiteral("您确定要开始运行吗？");
const QString kSaveQuestion = QStringLiteral("测试结束，需要保存吗？");
const QString kPortNotOpen = QStringLiteral("通信端口未打开！");

// Returns the first position of a text in shown, or -1 if it was never shown. The ordering check
// in the link-closing test sits alongside count checks, because -1 on its own could satisfy a
// less-than.
int indexOf(const ScriptedPrompter& p, const QString& text) {
    for (std::size_t i = 0; i < p.shown.size(); ++i)
        if (p.shown[i].text == text) return static_cast<int>(i);
    return -1;
}

}  // namespace

// COM3 and COM4 take the handshake and say nothing, and COM5 answers, so the scan started at 3
// ends on 5.
TEST_F(LinkTest, ScanFromCom3PassesSilentPortsAndFindsTheInstrumentOnCom5) {
    SimulatedPort& com3 = instrumentOn(3, silent());
    SimulatedPort& com4 = instrumentOn(4, silent());
    SimulatedPort& com5 = instrumentOn(5);
    connectSerial(3);

    EXPECT_EQ(prompter.messages(), QStringList{kConnected});
    EXPECT_EQ(state().statusPanels[6], u"COM5通讯正常");
    // The stored comport is the port the scan started from ("3"), not the one where the instrument
    // was found.
    EXPECT_EQ(settings->read(Section::Canshu, u"comport"), u"3");
    EXPECT_EQ(com3.framesSeen, 1);  // the handshake, then the port was closed
    EXPECT_EQ(com4.framesSeen, 1);
    EXPECT_GE(com5.framesSeen, 1);
    EXPECT_TRUE(console->connection().serialOpen());
    EXPECT_TRUE(console->pollCycle().running());
    EXPECT_FALSE(state().button(kKeyEthernet).enabled);
    EXPECT_FALSE(state().ethernetMenu.enabled);
    EXPECT_TRUE(state().toolbarVisible);

    // Polling: the readings and both temperatures arrive, the start buttons open inside the window.
    ASSERT_TRUE(waitFor([&] { return state().testTemperature != u"25"; }));
    EXPECT_NEAR(state().testTemperature.toDouble(), 85.0, 0.5);
    EXPECT_NEAR(state().chassisTemperature.toDouble(), 25.0, 0.5);
    EXPECT_TRUE(state().tempOk);
    EXPECT_TRUE(state().button(kKeyTest13).enabled);

    // A second connect while the port is open only reports it; no new scan runs.
    connectSerial(5);
    EXPECT_EQ(prompter.messages().last(), kAlreadyOpen);

    console->connection().serialClose();
    EXPECT_EQ(state().statusPanels[6], u"COM5串口已关闭");
    EXPECT_FALSE(console->pollCycle().running());
    EXPECT_TRUE(state().button(kKeyEthernet).enabled);
    EXPECT_FALSE(state().toolbarVisible);
}

// The scan stops at the first port that cannot be opened and does not move on to the next number.
TEST_F(LinkTest, PortThatCannotBeOpenedEndsTheScanAtOnce) {
    SimulatedPort& com4 = instrumentOn(4);  // would answer, but is never tried
    connectSerial(3);                        // COM3 maps to a path that does not exist
    EXPECT_EQ(prompter.messages(), QStringList{kNotConnected});
    EXPECT_EQ(state().statusPanels[6], u"COM3通讯异常");
    EXPECT_FALSE(state().toolbarVisible);
    EXPECT_EQ(com4.framesSeen, 0);
    EXPECT_FALSE(console->connection().serialOpen());
}

// Eight silent ports each see one handshake. The panel then names COM13, one past the last port
// tried.
TEST_F(LinkTest, NoInstrumentFromCom5UpToCom12EndsWithCom13) {
    std::vector<SimulatedPort*> silentPorts;
    for (int p = 5; p <= 12; ++p) silentPorts.push_back(&instrumentOn(p, silent()));
    connectSerial(5);
    EXPECT_EQ(prompter.messages(), QStringList{kNotConnected});
    EXPECT_EQ(state().statusPanels[6], u"COM13通讯异常");
    for (SimulatedPort* p : silentPorts) EXPECT_EQ(p->framesSeen, 1);
    EXPECT_FALSE(console->pollCycle().running());
}

// The instrument answers the handshake and two polls and then goes quiet. The next tick makes
// three attempts (the first send plus two resends), each timing out, and the third time-out ends
// the link.
TEST_F(LinkTest, SilentInstrumentFailsAfterThreeTimeoutsWithOneMessage) {
    sim::Config config;
    config.link.stopAfterPolls = 2;
    SimulatedPort& com1 = instrumentOn(1, config);
    connectSerial(1);
    runStarted();
    // runFor afterwards shows that no second failure message and no further frames follow the
    // close.
    ASSERT_TRUE(waitFor([&] { return !console->connection().serialOpen(); }));
    runFor(400);  // nothing more happens after the failure

    EXPECT_EQ(prompter.count(kPollFailure), 1);
    EXPECT_EQ(prompter.shown.back().title, kPollFailureTitle);
    EXPECT_FALSE(console->pollCycle().running());
    EXPECT_EQ(state().statusPanels[6], u"COM1串口已关闭");
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(state().chStopped[c]) << c;
    EXPECT_FALSE(state().testRun);
    EXPECT_FALSE(state().tempOk);
    // handshake + two answered polls + three unanswered attempts of the failing tick
    EXPECT_EQ(com1.framesSeen, 1 + 2 + 3);
    EXPECT_EQ(console->pollCycle().timeouts(), 3);
    EXPECT_EQ(console->pollCycle().resends(), 2);
}

// With real timing the response time-out is 500 ms. The attempts go out at 0, 500 and 1000 ms, so
// an answer delayed 1250 ms lands inside the third attempt's window, after two time-outs.
TEST_F(LinkTest, TwoTimeoutsThenAValidAnswerSucceed) {
    makeConsole(Timing{1.0});  // real intervals: the answer to the first attempt comes within the third
    SimulatedPort& com1 = instrumentOn(1);
    console->connection().serialConnect(1);
    ASSERT_TRUE(waitFor([&] { return !console->connection().scanning(); }, 15000));
    ASSERT_TRUE(console->connection().serialOpen());
    com1.instrument->linkFaults().answerDelayMs = 1250;  // the first attempt's answer lands mid-way through the third
    // The reading is reset to "25" so the wait below sees the first answer decoded after the delay
    // was set.
    state().testTemperature = QStringLiteral("25");
    ASSERT_TRUE(waitFor([&] { return state().testTemperature != u"25"; }, 15000));
    EXPECT_EQ(console->pollCycle().timeoutsInLastGoodTick(), 2);
    EXPECT_EQ(console->pollCycle().timeouts(), 2);
    EXPECT_EQ(console->pollCycle().resends(), 2);
    // Every later answer is also 1250 ms late. If the time-out count carried over from tick to
    // tick, the two of each tick would add up past three and end the link.
    runFor(3000);  // further ticks each start their count afresh
    EXPECT_EQ(prompter.count(kPollFailure), 0);
    EXPECT_TRUE(console->connection().serialOpen());
}

TEST_F(LinkTest, TemperatureWindowGatesTheStartButtonsOnlyBetweenRuns) {
    struct Case {
        double celsius;
        const char* shown;
        bool inside;
    };
    // The window edges 83.5 and 87.5 count as inside; 83.4 just below and 90 above do not. The
    // displayed text has one decimal, so 90 shows as "90.0".
    const Case cases[] = {{83.5, "83.5", true}, {87.5, "87.5", true}, {83.4, "83.4", false}, {90, "90.0", false}};
    int port = 1;
    for (const Case& c : cases) {
        sim::Config config;
        config.link.testTemperatureC = c.celsius;
        config.link.steadyTemperature = true;
        // Each case takes a fresh port number because the previous one was closed with its
        // instrument still attached.
        instrumentOn(port, config);
        connectSerial(port);
        ASSERT_TRUE(waitFor([&] { return state().testTemperature == QString(c.shown); })) << c.celsius;
        EXPECT_EQ(state().tempOk, c.inside) << c.celsius;
        for (const QString& key : {kKeyTest13, kKeyTest46, kKeyTest16})
            EXPECT_EQ(state().button(key).enabled, c.inside) << c.celsius;
        console->connection().serialClose();
        ++port;
    }

    // Once a run has started the window no longer changes tempOk.
    sim::Config steady;
    steady.link.steadyTemperature = true;
    instrumentOn(port, steady);
    connectSerial(port);
    ASSERT_TRUE(waitFor([&] { return state().tempOk; }));
    // n = 1 marks a run in progress. Raising tempLow to 90 puts the steady 85 °C reading outside
    // the window, yet tempOk must stay as it was.
    state().n = 1;
    state().tempLow = QStringLiteral("90");
    runFor(600);
    EXPECT_TRUE(state().tempOk);
}

TEST_F(LinkTest, WrongTrailersWithoutEndAreBounded) {
    sim::Config config;
    config.link.wrongTrailer = true;
    SimulatedPort& com1 = instrumentOn(1, config);
    connectSerial(1);
    // The wait ends when the failure path closes the port, not on any response time-out.
    ASSERT_TRUE(waitFor([&] { return !console->connection().serialOpen(); }));
    runFor(300);
    EXPECT_EQ(prompter.count(kPollFailure), 1);
    // Three wrong trailers count as one time-out, three time-outs end the link: nine frames, the
    // first and eight sent again, and the response timer never ran out.
    EXPECT_EQ(com1.framesSeen, 1 + 9);
    EXPECT_EQ(console->pollCycle().resends(), 8);
    EXPECT_EQ(console->pollCycle().timeouts(), 0);
}

// Answers too short to be decoded leave the temperature at its start-up value and end in the one
// failure message.
TEST_F(LinkTest, ShortAnswersAreNeverDecoded) {
    sim::Config config;
    config.link.shortAnswer = true;
    instrumentOn(1, config);
    connectSerial(1);
    ASSERT_TRUE(waitFor([&] { return !console->connection().serialOpen(); }));
    EXPECT_EQ(prompter.count(kPollFailure), 1);
    EXPECT_EQ(state().testTemperature, u"25");  // never decoded
}

TEST_F(LinkTest, SimulatorKilledInTheMiddleOfAPollIsALostLink) {
    const QString path = dir.filePath("com2");
    settings->write(Section::Canshu, indexedKey("compath", 2), path);
    QProcess simulator;
    // The line runs as fast as the console's intervals (a quarter of their time).
    simulator.start(QStringLiteral(VARNOT_SIM_PROGRAM), {"--pty", path, "--delay", "60", "--speed", "4"});
    ASSERT_TRUE(simulator.waitForStarted());
    // The simulator prints a line once its pseudo-terminal exists; connecting before that would
    // find no path.
    ASSERT_TRUE(waitFor([&] { return simulator.canReadLine(); }));
    connectSerial(2);
    ASSERT_TRUE(console->connection().serialOpen()) << prompter.messages().join("|").toStdString();
    runStarted();
    // A visible value is planted to check that the failure path leaves the displayed readings
    // alone.
    state().field(Field::LiveVoltage, 0) = QStringLiteral("123.4");
    // The kill is timed to land while a poll is awaiting its answer.
    ASSERT_TRUE(waitFor([&] { return console->pollCycle().waiting(); }));
    simulator.kill();
    simulator.waitForFinished();
    ASSERT_TRUE(waitFor([&] { return !console->connection().serialOpen(); }));
    runFor(300);
    EXPECT_EQ(prompter.count(kPollFailure), 1);
    EXPECT_FALSE(console->pollCycle().running());
    EXPECT_EQ(state().field(Field::LiveVoltage, 0), u"123.4");  // what the run showed stays
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(state().chStopped[c]);
}

// The real intervals over a line that takes its real time (the simulator program's default): each
// exchange takes 222 ms of the 500 ms response time-out, and the answers arrive in pieces.
TEST_F(LinkTest, LeakageTestAtRealIntervalsOnARealLineEndsWithoutTimeouts) {
    // This test needs the full 500 ms response time-out and real sample intervals, so it rebuilds
    // the console at Timing{1.0}.
    makeConsole(Timing{1.0});
    const QString path = dir.filePath("com1");
    settings->write(Section::Canshu, indexedKey("compath", 1), path);
    QProcess simulator;
    simulator.start(QStringLiteral(VARNOT_SIM_PROGRAM),
                    {"--pty", path, "--channel", "1=leak-good", "--channel", "2=leak-bad", "--channel", "3=leak-good"});
    ASSERT_TRUE(simulator.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return simulator.canReadLine(); }));
    console->connection().serialConnect(1);
    ASSERT_TRUE(waitFor([&] { return !console->connection().scanning(); }, 15000));
    ASSERT_TRUE(console->connection().serialOpen()) << prompter.messages().join("|").toStdString();
    ASSERT_TRUE(waitFor([&] { return state().tempOk; }, 15000));

    console->selectKind(0, TestKind::Leakage);
    // All three channels get a 6-sample test with limit 1. endSample is checked below against that
    // 6.
    for (int c = 0; c < 3; ++c) {
        state().field(Field::TvTestNumber, c) = QStringLiteral("R1");
        state().field(Field::LeakageVoltage, c) = QStringLiteral("100");
        state().field(Field::LeakageTestTime, c) = QStringLiteral("6");
        state().field(Field::LeakageLimit, c) = QStringLiteral("1");
    }
    startRun();
    ASSERT_TRUE(console->supervising()) << prompter.messages().join("|").toStdString();
    // Queued only after the start has consumed its answers, so this false is taken by the save
    // question at the end of the run.
    prompter.answers.push_back(false);  // the save question
    ASSERT_TRUE(waitFor([&] { return !console->supervising() && !console->saving(); }, 60000))
        << "n=" << state().n << " " << prompter.messages().join("|").toStdString();

    EXPECT_EQ(prompter.count(kPollFailure), 0);
    EXPECT_EQ(console->pollCycle().timeouts(), 0);
    EXPECT_EQ(console->pollCycle().resends(), 0);
    EXPECT_TRUE(console->connection().serialOpen());
    // A test time of 6 ends each channel at sample 6. Any time-out would have shown up in the
    // counters checked above.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(console->view().endSample[c], 6) << c;
    // Good foil has decayed below the limit by then, bad foil has not.
    EXPECT_EQ(state().field(Field::LeakageJudgement, 0), u"合格");
    EXPECT_EQ(state().field(Field::LeakageJudgement, 1), u"不合格");
    EXPECT_EQ(state().field(Field::LeakageJudgement, 2), u"合格");
    EXPECT_GE(indexOf(prompter, kSaveQuestion), 0);
    simulator.terminate();
    simulator.waitForFinished();
}

TEST_F(LinkTest, EthernetLinkPollsThroughTheSameChecks) {
    sim::Instrument instrument{sim::Config{}};
    sim::TcpEndpoint endpoint(instrument);
    // Port 0 lets the system choose a free port; the console is then pointed at endpoint.port().
    ASSERT_TRUE(endpoint.listen(0)) << endpoint.errorString().toStdString();
    state().ipAddress = QStringLiteral("127.0.0.1");
    state().tcpPort = QString::number(endpoint.port());

    console->connection().ethernetToggle();
    // While the socket connects, g_Connect reads 2; once the handshake is confirmed it reads 1;
    // after a disconnect it reads 0.
    EXPECT_EQ(state().g_Connect, 2);
    EXPECT_FALSE(state().ethernetMenu.enabled);
    EXPECT_FALSE(state().button(kKeyEthernet).enabled);
    ASSERT_TRUE(waitFor([&] { return console->connection().ethernetConfirmed(); }));
    EXPECT_EQ(state().g_Connect, 1);
    EXPECT_EQ(state().ethernetMenu.caption, kEthernetDisconnect);
    EXPECT_FALSE(state().commMenu.enabled);
    EXPECT_FALSE(state().serialMode);
    EXPECT_EQ(prompter.messages(), QStringList{kConnected});
    EXPECT_EQ(state().statusPanels[6], kEthernetOk);
    EXPECT_TRUE(console->pollCycle().running());
    ASSERT_TRUE(waitFor([&] { return state().testTemperature != u"25"; }));
    EXPECT_NEAR(state().testTemperature.toDouble(), 85.0, 0.5);
    EXPECT_TRUE(state().tempOk);
    // A nonzero raw voltage or current shows that decoded poll answers, not just the handshake,
    // arrive over TCP.
    ASSERT_TRUE(waitFor([&] { return state().rawVolt[0] > 0 || state().rawCurr[0] > 0; }));

    console->connection().ethernetToggle();
    EXPECT_EQ(state().g_Connect, 0);
    EXPECT_EQ(state().statusPanels[6], kEthernetDown);
    EXPECT_TRUE(state().commMenu.enabled);
    EXPECT_FALSE(console->pollCycle().running());
    EXPECT_EQ(prompter.count(kPollFailure), 0);
}

TEST_F(LinkTest, EthernetErrorWhileConnectingReturnsToDisconnectedWithoutAMessage) {
    // Listening and then closing yields a loopback port with nothing behind it, so the connect is
    // refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    state().ipAddress = QStringLiteral("127.0.0.1");
    state().tcpPort = QString::number(closedPort);
    console->connection().ethernetToggle();
    ASSERT_TRUE(waitFor([&] { return state().g_Connect == 0; }));
    EXPECT_EQ(state().statusPanels[6], kEthernetDown);
    EXPECT_EQ(state().ethernetMenu.caption, kEthernetConnect);
    EXPECT_TRUE(state().ethernetMenu.enabled);
    // This failure shows nothing at all: the shown list is still empty.
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(LinkTest, EthernetDroppedWhilePollingTakesTheFailurePath) {
    sim::Config config;
    // The TCP endpoint drops the connection after two polls during a started run.
    config.link.dropAfterPolls = 2;
    sim::Instrument instrument{config};
    sim::TcpEndpoint endpoint(instrument);
    ASSERT_TRUE(endpoint.listen(0));
    state().ipAddress = QStringLiteral("127.0.0.1");
    state().tcpPort = QString::number(endpoint.port());
    console->connection().ethernetToggle();
    ASSERT_TRUE(waitFor([&] { return console->connection().ethernetConfirmed(); }));
    runStarted();
    ASSERT_TRUE(waitFor([&] { return prompter.count(kPollFailure) == 1; }));
    runFor(300);
    // After a further 300 ms there is still one message, so the drop is reported once.
    EXPECT_EQ(prompter.count(kPollFailure), 1);
    EXPECT_EQ(state().g_Connect, 0);
    EXPECT_FALSE(console->pollCycle().running());
    EXPECT_FALSE(state().testRun);
}

// A TCP peer that connects but does not answer the handshake is no instrument: the handshake waits
// as on the serial line and fails with its message, and no run starts on it meanwhile.
TEST_F(LinkTest, EthernetPeerThatDoesNotAnswerTheHandshakeIsRefused) {
    // Each reply kind gets a fresh peer and an empty shown list. SCOPED values go out through
    // `what`, the enum's number.
    for (PeerReply reply : {PeerReply::Nothing, PeerReply::NotAHandshake}) {
        const int what = static_cast<int>(reply);
        prompter.shown.clear();
        RawTcpPeer peer(reply);
        connectEthernet(peer.port());
        // g_Connect 1 here only means the socket is up; the handshake has not been confirmed.
        ASSERT_TRUE(waitFor([&] { return state().g_Connect == 1; })) << what;

        // The run is refused with the port-not-open message and n stays 0.
        startRun();  // connected, not yet answered
        EXPECT_EQ(prompter.messages(), QStringList{kPortNotOpen}) << what;
        EXPECT_FALSE(console->supervising()) << what;
        EXPECT_EQ(state().n, 0) << what;
        // Clears whatever startRun queued and left unused, so it cannot answer a question for the
        // next peer.
        prompter.answers.clear();

        ASSERT_TRUE(waitFor([&] { return state().g_Connect == 0; })) << what;
        EXPECT_EQ(prompter.messages(), (QStringList{kPortNotOpen, kNotConnected})) << what;
        EXPECT_EQ(prompter.shown.back().title, kShortTitle) << what;
        EXPECT_EQ(state().statusPanels[6], u"以太网通讯异常") << what;
        EXPECT_FALSE(console->connection().ethernetConfirmed()) << what;
        EXPECT_FALSE(console->pollCycle().running()) << what;
        EXPECT_EQ(state().ethernetMenu.caption, kEthernetConnect) << what;
        EXPECT_TRUE(state().ethernetMenu.enabled) << what;
        EXPECT_TRUE(state().commMenu.enabled) << what;
    }
}

// 关闭串口 or 以太网断开 under a running test: acquisition and the run loop stop, the failure is
// reported, the save question follows and the curves stay as they were.
TEST_F(LinkTest, ClosingTheLinkDuringARunEndsTheRunAsALostLinkDoes) {
    // One TCP instrument serves both passes; its endpoint listens for the whole test.
    sim::Config steady;
    steady.link.steadyTemperature = true;
    sim::Instrument tcpInstrument{steady};
    sim::TcpEndpoint endpoint(tcpInstrument);
    ASSERT_TRUE(endpoint.listen(0));
    for (const bool serial : {true, false}) {
        // A fresh console each pass, so the second pass does not start from the first pass's
        // closed link or finished run.
        makeConsole(Timing{0.25});
        prompter.shown.clear();
        if (serial) {
            instrumentOn(1, steady);
            connectSerial(1);
        } else {
            connectEthernet(endpoint.port());
            ASSERT_TRUE(waitFor([&] { return console->connection().ethernetConfirmed(); }));
        }
        ASSERT_TRUE(waitFor([&] { return state().tempOk; })) << serial;
        startRun();
        ASSERT_TRUE(console->supervising()) << serial;
        // Waiting for sample 4 ensures more than one sample is stored, so "kept, not cleared" is a
        // real check.
        ASSERT_TRUE(waitFor([&] { return state().n >= 4; })) << serial;

        const int stored = console->curves().stored[0];
        const std::vector<float> curve = console->curves().V[0];
        if (serial)
            console->connection().serialClose();
        else
            console->connection().ethernetToggle();
        ASSERT_TRUE(waitFor([&] { return !console->supervising() && !console->saving(); })) << serial;
        // Two acquisition periods later nothing more was recorded.
        const int framesBefore = serial ? ports.back()->framesSeen : 0;
        runFor(600);

        EXPECT_EQ(prompter.count(kPollFailure), 1) << serial;
        EXPECT_LT(indexOf(prompter, kPollFailure), indexOf(prompter, kSaveQuestion)) << serial;
        EXPECT_EQ(prompter.count(kSaveQuestion), 1) << serial;
        EXPECT_FALSE(state().testRun) << serial;
        // Closing the link resets n to 0 while the stored count and the curve stay as they were.
        EXPECT_EQ(state().n, 0) << serial;
        EXPECT_FALSE(console->pollCycle().running()) << serial;
        EXPECT_EQ(console->curves().stored[0], stored) << serial;
        EXPECT_GT(stored, 1) << serial;
        EXPECT_EQ(console->curves().V[0], curve) << serial;  // kept, not cleared or extended
        if (serial) {
            EXPECT_EQ(ports.back()->framesSeen, framesBefore);
        }
        EXPECT_EQ(state().statusPanels[6], serial ? QStringLiteral("COM1串口已关闭") : kEthernetDown);
    }
}

// A started run that cannot acquire says why in the link's status panel, and starts acquiring as
// soon as the bath reads inside its window.
TEST_F(LinkTest, RunThatCannotAcquireSaysWhyUntilTheBathIsInside) {
    sim::Config steady;
    steady.link.steadyTemperature = true;

    // Started before the first reading: it waits for one, and that one is inside the window.
    instrumentOn(1, steady);
    // Connected but not yet polled, so the run starts before any temperature is known.
    connectSerial(1);
    recordLinkPanel();
    ASSERT_EQ(state().testTemperature, u"25");  // nothing read yet
    startRun();
    ASSERT_TRUE(waitFor([&] { return state().n >= 3; }));
    const QString com1Ok = QStringLiteral("COM1通讯正常");
    // The panel shows the link as good, then waiting for a reading, then good again once an
    // in-window reading lets the run acquire.
    EXPECT_EQ(linkPanel, (QStringList{com1Ok, kWaitingForTemperature, com1Ok}));
    console->stopAll();
    ASSERT_TRUE(waitFor([&] { return !console->supervising() && !console->saving(); }));
    console->connection().serialClose();

    // Started outside the window: it waits and shows the reading against the window, for as long
    // as the reading stays outside.
    sim::Config hot = steady;
    hot.link.testTemperatureC = 90;
    SimulatedPort& com2 = instrumentOn(2, hot);
    connectSerial(2);
    ASSERT_TRUE(waitFor([&] { return state().testTemperature == u"90.0"; }));
    EXPECT_FALSE(state().tempOk);
    linkPanel.clear();
    startRun();
    const QString outside =
        temperatureOutsideWindow(QStringLiteral("90.0"), QStringLiteral("83.5"), QStringLiteral("87.5"));
    EXPECT_EQ(outside, u"水温 90.0 ℃ 不在 83.5–87.5 ℃ 之间，等待中");
    ASSERT_TRUE(waitFor([&] { return state().statusPanels[6] == outside; }));
    const int frames = com2.framesSeen;
    // Three more frames go out while n stays 1. The last frame's run command is idle, so the
    // console keeps polling but does not tell the instrument to run.
    ASSERT_TRUE(waitFor([&] { return com2.framesSeen >= frames + 3; }));
    EXPECT_EQ(state().n, 1);
    EXPECT_EQ(state().statusPanels[6], outside);
    EXPECT_EQ(sim::Instrument::decodeCommand(com2.lastFrame)->runCommand, kRunCommandIdle);

    // Moving the simulated bath to 86 °C, inside the window, releases the waiting run without any
    // action from the console.
    com2.instrument->linkFaults().testTemperatureC = 86;
    ASSERT_TRUE(waitFor([&] { return state().n >= 3; }));
    EXPECT_EQ(state().statusPanels[6], u"COM2通讯正常");
    const QString com2Ok = QStringLiteral("COM2通讯正常");
    EXPECT_EQ(linkPanel, (QStringList{com2Ok, outside, com2Ok}));
    EXPECT_TRUE(console->supervising());
    EXPECT_EQ(prompter.count(kPollFailure), 0);
}

// A peer that sends without pause never fills the console's memory: what no poll asked for is
// dropped, and the flood is a link fault.
TEST_F(LinkTest, FloodingPeerIsALinkFaultWithBoundedBuffers) {
    for (const bool serial : {true, false}) {
        makeConsole(Timing{0.25});
        prompter.shown.clear();
        std::unique_ptr<RawTcpPeer> tcpPeer;
        std::unique_ptr<RawPtyPeer> ptyPeer;
        if (serial) {
            const QString path = dir.filePath("flood");
            ptyPeer = std::make_unique<RawPtyPeer>(PeerReply::HandshakeFlood, path);
            ASSERT_TRUE(ptyPeer->ok());
            settings->write(Section::Canshu, indexedKey("compath", 1), path);
            console->connection().serialConnect(1);
        } else {
            tcpPeer = std::make_unique<RawTcpPeer>(PeerReply::HandshakeFlood);
            connectEthernet(tcpPeer->port());
        }
        qint64 mostBuffered = 0;
        // Samples the buffered byte count at every check of the wait, keeping the largest.
        ASSERT_TRUE(waitFor([&] {
            if (QIODevice* d = console->connection().pollDevice())
                mostBuffered = std::max(mostBuffered, d->bytesAvailable());
            return prompter.count(kPollFailure) > 0;
        })) << serial;
        EXPECT_EQ(prompter.messages(), (QStringList{kConnected, kPollFailure})) << serial;
        // Every sample stays within kLinkReadBuffer while the peer sent more than kFloodBytes. The
        // bound therefore comes from the console dropping bytes, not from the peer stopping early.
        EXPECT_LE(mostBuffered, kLinkReadBuffer) << serial;
        EXPECT_GT(serial ? ptyPeer->sent() : tcpPeer->sent(), PollCycle::kFloodBytes) << serial;
        EXPECT_FALSE(console->pollCycle().running()) << serial;
        // After the failure no poll device is left.
        EXPECT_EQ(console->connection().pollDevice(), nullptr) << serial;
        EXPECT_EQ(state().statusPanels[6], serial ? QStringLiteral("COM1串口已关闭") : kEthernetDown);
    }
}

// A field that does not read as a number, typed or stored, never stops the frames: the frame
// carries the field's last valid value and a run goes on.
TEST_F(LinkTest, TextThatIsNotANumberNeverSilencesThePoll) {
    // A stored formation voltage that is not a number. The console below must show "800" in its
    // place once it has loaded.
    settings->write(Section::Canshu, u"hcdy(0)", QStringLiteral("abc"));
    makeConsole(Timing{0.25});
    EXPECT_EQ(state().field(Field::FormationVoltage, 0), u"800");  // checked at start-up

    sim::Config steady;
    steady.link.steadyTemperature = true;
    SimulatedPort& com1 = instrumentOn(1, steady);
    connectSerial(1);
    ASSERT_TRUE(waitFor([&] { return state().tempOk; }));
    startRun();
    ASSERT_TRUE(waitFor([&] { return state().n >= 2; }));

    // Half-typed entries on channel 1 and on channel 5.
    console->setFieldText(Field::FormationVoltage, 0, QStringLiteral("-"));
    // Index 4 is channel 5; its test current is emptied while the run goes on.
    console->setFieldText(Field::TestCurrent, 4, QString());
    const int frames = com1.framesSeen;
    const int n = state().n;
    // Waits both for three more frames and for two more samples, so the run is shown to go on
    // after the bad entries.
    ASSERT_TRUE(waitFor([&] { return com1.framesSeen >= frames + 3 && state().n >= n + 2; }));
    const auto cmd = sim::Instrument::decodeCommand(com1.lastFrame);
    ASSERT_TRUE(cmd.has_value());
    // The frame carries 800 × 1.25 = 1000 for channel 1, the last valid value, not anything read
    // from "-".
    EXPECT_NEAR(cmd->setVoltage[0], 800 * 1.25, 0.5);
    // Channel 5's emptied current goes out as 2, again its last valid value.
    EXPECT_NEAR(cmd->setCurrent[4], 2, 0.01);
    EXPECT_EQ(state().statusPanels[6], u"COM1通讯正常");
    EXPECT_EQ(prompter.count(kPollFailure), 0);
}
