// A run whose console is killed outright: the simulator program on a pseudo-terminal, the console
// program running a test on it, SIGKILL at a random sample, then a console on the same settings
// putting the run back. The curves put back are the simulator's, sample for sample. And a console
// killed in the middle of its save (its batch server stopped answering at a sheet): the run put
// back completes the save, storing every record and sheet once.
#include "console/console.h"
#include "run/journal_file.h"
#include "sim/instrument.h"
#include "support/event_wait.h"
#include "support/in_process_run.h"
#include "support/save_wait.h"
#include "support/scripted_prompter.h"
#include "support/stalling_proxy.h"
#include "storage/odbc_source.h"
#include "support/batch_source.h"
#include "support/local_db.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace varnot;
using varnot::testing::ScriptedPrompter;
using varnot::testing::waitFor;

namespace {

class KilledRun : public ::testing::Test {
protected:
    void TearDown() override {
        for (QProcess* p : {&console, &simulator}) {
            p->kill();
            p->waitForFinished();
        }
    }
    // A settings file for a 1-3 TV run on COM1 that goes on for minutes (a long delay).
    QString settingsFile(const QString& name, const QString& dbpath, const QString& com) {
        const QString path = dir.filePath(name);
        SettingsStore s(path);
        s.initialiseMissing();
        for (int p = 1; p <= 12; ++p)
            s.write(Section::Canshu, indexedKey("compath", p), p == 1 ? com : dir.filePath(QStringLiteral("absent")));
        s.write(Section::Canshu, u"dbpath", dbpath);
        for (int c = 0; c < 3; ++c) {
            s.write(Section::Canshu, indexedKey("TVcsbh", c), QStringLiteral("K9"));
            s.write(Section::Canshu, indexedKey("hcdy", c), QStringLiteral("500"));
            s.write(Section::Canshu, indexedKey("Thl", c), QStringLiteral("600"));
            s.write(Section::Topic, indexedKey("LBUSER", c), QStringLiteral("Li"));
        }
        s.sync();
        return path;
    }
    static JournalReading readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? readJournal(f.readAll()) : JournalReading{};
    }

    QTemporaryDir dir;
    QProcess simulator;
    QProcess console;
};

}  // namespace

TEST_F(KilledRun, TheCurvesPutBackAreTheSimulatorsUpToTheKill) {
    const QString com = dir.filePath(QStringLiteral("com1"));
    // The line takes its time at the console's speed, as a real one would at real intervals.
    simulator.start(QStringLiteral(VARNOT_SIM_PROGRAM),
                    {QStringLiteral("--pty"), com, QStringLiteral("--speed"), QStringLiteral("10")});
    ASSERT_TRUE(simulator.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return simulator.canReadLine(); }));
    const QString local = dir.filePath(QStringLiteral("local"));
    const QString ini = settingsFile(QStringLiteral("settings.ini"), local, com);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program registers its batch data source where none is defined: in a home of the test's
    // own, never in the real user's ODBC file (unixODBC finds that through the account, not $HOME).
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("home"))));
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("ODBCINI"), dir.filePath(QStringLiteral("home/.odbc.ini")));
    console.setProcessEnvironment(env);
    console.setProcessChannelMode(QProcess::MergedChannels);
    console.start(QStringLiteral(VARNOT_CONSOLE_PROGRAM),
                  {QStringLiteral("--settings"), ini, QStringLiteral("--connect"), QStringLiteral("1"),
                   QStringLiteral("--start"), QStringLiteral("--speed"), QStringLiteral("10"),
                   QStringLiteral("--unattended")});
    ASSERT_TRUE(console.waitForStarted());

    std::mt19937 random(std::random_device{}());
    const int killAt = std::uniform_int_distribution<int>(5, 40)(random);
    SCOPED_TRACE(killAt);
    // Killed once the journal on disk holds the chosen sample.
    QString journal;
    ASSERT_TRUE(waitFor(
        [&] {
            const QStringList found = RunJournal::journalsIn(local);
            journal = found.value(0);
            return !journal.isEmpty() && readFile(journal).lastSample >= killAt;
        },
        60000))
        << console.readAll().toStdString();
    console.kill();
    ASSERT_TRUE(console.waitForFinished());
    const JournalReading onDisk = readFile(journal);
    ASSERT_TRUE(onDisk.valid);
    ASSERT_GE(onDisk.lastSample, killAt);

    // The next start on the same settings: Yes puts the run back; its save is declined here.
    SettingsStore settings(ini);
    ScriptedPrompter prompter;
    prompter.answers = {true, false};
    Console restored(settings, prompter, Timing{});
    restored.load();
    ASSERT_TRUE(restored.recoverInterruptedRun());
    const int last = restored.curves().stored[0];
    EXPECT_EQ(last, onDisk.lastSample);
    // Declined, the journal stays with the unsaved test on screen.
    EXPECT_TRUE(QFile::exists(journal));

    // What the simulator sends for each sample index: the same instrument in-process, polled at
    // every sample of a run with the same settings.
    SettingsStore referenceSettings(settingsFile(QStringLiteral("reference.ini"), dir.filePath(QStringLiteral("ref")), com));
    ScriptedPrompter referencePrompter;
    referencePrompter.answers = {true};
    Console reference(referenceSettings, referencePrompter, Timing{});
    reference.load();
    sim::Config config;
    config.link.steadyTemperature = true;
    sim::Instrument instrument(config);
    varnot::testing::connectInstrument(reference);
    reference.toolbarCommand(QStringLiteral("test13"));
    ASSERT_TRUE(reference.supervising());
    varnot::testing::runToEnd(reference, instrument, last);
    ASSERT_EQ(reference.curves().stored[0], last);

    // Each sample the console stored shows the answer to a poll of that sample, or (on a busy
    // machine) of one before it, never of a later one and never going back.
    for (int ch = 0; ch < 3; ++ch) {
        const auto& V = restored.curves().V[ch];
        const auto& I = restored.curves().I[ch];
        const auto& refV = reference.curves().V[ch];
        const auto& refI = reference.curves().I[ch];
        int j = 1;
        for (int k = 3; k <= last; ++k) {
            int found = j;
            while (found <= k && !(refV[found] == V[k] && refI[found] == I[k])) ++found;
            ASSERT_LE(found, k) << "channel " << ch + 1 << " sample " << k << ": " << V[k] << " V " << I[k] << " mA";
            j = found;
        }
        EXPECT_GT(V[last], V[3]) << ch;  // a rising curve, not a constant
    }
    reference.toolbarCommand(QStringLiteral("stop16"));
    varnot::testing::settle(reference);
}

namespace {

// The sheet at whose write the batch server stops answering: 1 before anything is stored, 2 after
// sheet 1 and the local record of channel 1.
class KilledSave : public KilledRun, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(KilledSave, TheRunPutBackCompletesItsSaveStoringEachRecordOnce) {
    const int stallAt = GetParam();
    varnot::testing::BatchSource source;
    ASSERT_NO_FATAL_FAILURE(source.setUp(varnot::testing::Engine::PostgreSQL, QStringLiteral("killedsave%1").arg(stallAt), QDir(dir.path())));
    if (IsSkipped()) return;
    const QString pgPort = QString::fromLocal8Bit(qgetenv("VARNOT_PG_PORT"));
    varnot::testing::StallingProxy proxy(pgPort.toUShort(), QByteArrayLiteral("delete from part_parameter"), stallAt);
    // The console program's source "result" reaches the server through the proxy.
    ASSERT_TRUE(varnot::testing::registerSources(varnot::testing::postgresSource(source.dsn, pgPort, source.schema) +
                                                 varnot::testing::postgresSource(QStringLiteral("result"), QString::number(proxy.port()), source.schema)));

    const QString com = dir.filePath(QStringLiteral("com1"));
    simulator.start(QStringLiteral(VARNOT_SIM_PROGRAM),
                    {QStringLiteral("--pty"), com, QStringLiteral("--speed"), QStringLiteral("50")});
    ASSERT_TRUE(simulator.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return simulator.canReadLine(); }));
    const QString local = dir.filePath(QStringLiteral("local"));
    const QString ini = settingsFile(QStringLiteral("settings.ini"), local, com);
    {
        SettingsStore s(ini);
        for (int c = 0; c < 3; ++c) s.write(Section::Canshu, indexedKey("Thl", c), QStringLiteral("5"));
        s.sync();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("ODBCSYSINI"), varnot::testing::odbcFolder());
    env.insert(QStringLiteral("ODBCINI"), QDir(varnot::testing::odbcFolder()).filePath(QStringLiteral("odbc.ini")));
    console.setProcessEnvironment(env);
    console.setProcessChannelMode(QProcess::MergedChannels);
    console.start(QStringLiteral(VARNOT_CONSOLE_PROGRAM),
                  {QStringLiteral("--settings"), ini, QStringLiteral("--connect"), QStringLiteral("1"),
                   QStringLiteral("--start"), QStringLiteral("--speed"), QStringLiteral("50"),
                   QStringLiteral("--unattended")});
    ASSERT_TRUE(console.waitForStarted());
    // The run ends, its save begins and stops at the sheet's write: the console is killed there.
    ASSERT_TRUE(waitFor([&] { return proxy.stalled(); }, 120000)) << console.readAll().toStdString();
    const QString journal = RunJournal::journalsIn(local).value(0);
    ASSERT_FALSE(journal.isEmpty());
    console.kill();
    ASSERT_TRUE(console.waitForFinished());
    const QString said = QString::fromLocal8Bit(console.readAll());
    EXPECT_EQ(said.count(QStringLiteral("曲线数据保存完毕")), stallAt - 1) << said.toStdString();

    // The next start: Yes puts the run back, Yes saves it, Yes to every sheet asked about.
    SettingsStore settings(ini);
    ScriptedPrompter prompter;
    prompter.answers = {true, true, true, true, true};
    Console restored(settings, prompter, Timing{});
    restored.load();
    restored.batchStore() = BatchStore(source.connectionText());
    ASSERT_TRUE(restored.recoverInterruptedRun());
    ASSERT_TRUE(varnot::testing::saveOver(restored));
    QStringList sheetQuestions;
    for (const auto& shown : prompter.shown)
        if (shown.kind == "question" && shown.text.contains(QStringLiteral("片数据是否保存?"))) sheetQuestions << shown.text;
    EXPECT_EQ(sheetQuestions.size(), 4 - stallAt) << prompter.messages().join("|").toStdString();
    EXPECT_FALSE(restored.unsavedTest()) << prompter.messages().join("|").toStdString();
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_EQ(source.query(QStringLiteral("SELECT COUNT(*) FROM Part_Parameter WHERE SerNum = 'K9'")), u"3");
    EXPECT_EQ(source.query(QStringLiteral("SELECT COUNT(*) FROM Curve WHERE SerNum = 'K9'")), u"3");
    EXPECT_EQ(source.query(QStringLiteral("SELECT COUNT(*) FROM Whole_Parameter WHERE SerNum = 'K9'")), u"1");
    varnot::testing::LocalDb db(QDir(local).filePath(testDatabaseFile(TestKind::TV)));
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM \"铝箔TV参数\"")).toInt(), 3);
    for (const char* name : {"K9HL", "K9HM", "K9HR"})
        EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM \"铝箔TV参数\" WHERE \"测试编号\" = ?"), {QString::fromLatin1(name)}).toInt(), 1)
            << name;
    source.tearDown();
}

INSTANTIATE_TEST_SUITE_P(AtSheet, KilledSave, ::testing::Values(1, 2));
