// A console killed outright while it moves a file of the older layout (a curve table per stored
// test) into the shared curve table: SIGKILL at a random point of the move, the file checked, the
// console started again, until the next start has finished the move. No stored test is lost or
// changed on the way, and every one reads back the same at every point.
#include "settings/settings_store.h"
#include "storage/local_records.h"
#include "support/event_wait.h"
#include "support/old_layout.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

using namespace varnot;
using varnot::testing::waitFor;

namespace {

constexpr int kTests = 3000;

StoredTest oldTest(int i) {
    StoredTest t;
    t.recordName = QStringLiteral("K%1HL").arg(i);
    t.values[QStringLiteral("化成电压")] = 100 + i % 400;
    const int samples = 3 + i % 11;
    for (int k = 1; k <= samples; ++k) {
        t.volts.push_back(float(i % 500) + 0.5f * float(k));
        t.amps.push_back(0.25f * float(k % 4));
    }
    return t;
}

class KilledTidy : public ::testing::Test {
  protected:
    void TearDown() override {
        console.kill();
        console.waitForFinished();
    }
    void startConsole(const QString& ini) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("ODBCINI"), dir.filePath(QStringLiteral("home/.odbc.ini")));
        console.setProcessEnvironment(env);
        console.setProcessChannelMode(QProcess::MergedChannels);
        console.start(QStringLiteral(VARNOT_CONSOLE_PROGRAM),
                      {QStringLiteral("--settings"), ini, QStringLiteral("--unattended")});
        ASSERT_TRUE(console.waitForStarted());
    }
    // Every test of the file, as the history window would read it, and the file itself whole.
    void expectEveryTestWhole(const char* when) {
        SCOPED_TRACE(when);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok"));
            q.finish();
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM \"铝箔TV参数\"")) && q.next());
            EXPECT_EQ(q.value(0).toInt(), kTests);
            q.finish();
            int wrong = 0;
            for (int i = 0; i < kTests; ++i) {
                const StoredTest t = oldTest(i);
                QString why;
                const auto curve = readCurve(db, t.recordName, 32000, &why);
                if (!curve || curve->volts != t.volts || curve->amps != t.amps) {
                    if (++wrong <= 3) ADD_FAILURE() << t.recordName.toStdString() << ": " << why.toStdString();
                }
            }
            EXPECT_EQ(wrong, 0);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

    QTemporaryDir dir;
    QProcess console;
    QString file;
};

TEST_F(KilledTidy, NoTestIsLostAndTheNextStartFinishesTheMove) {
    const QString local = dir.filePath(QStringLiteral("local"));
    ASSERT_TRUE(QDir().mkpath(local));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("home"))));
    file = LocalRecords(local).filePath(TestKind::TV);
    std::vector<StoredTest> tests;
    for (int i = 0; i < kTests; ++i) tests.push_back(oldTest(i));
    ASSERT_EQ(varnot::testing::writeOldLayout(file, tests), QString());
    ASSERT_EQ(oldCurveTables(file), kTests);
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    {
        SettingsStore s(ini);
        s.initialiseMissing();
        s.write(Section::Canshu, u"dbpath", local);
        s.sync();
    }

    std::mt19937 random(std::random_device{}());
    int kills = 0;
    for (qint64 left = kTests; left > 0 && kills < 6; ++kills) {
        startConsole(ini);
        // The move has begun (a step committed): it is killed a random moment later, inside a
        // step or between two.
        ASSERT_TRUE(waitFor([&] { return oldCurveTables(file) < left; }, 120000)) << console.readAll().toStdString();
        QThread::usleep(std::uniform_int_distribution<unsigned>(0, 150000)(random));
        console.kill();
        ASSERT_TRUE(console.waitForFinished());
        const qint64 now = oldCurveTables(file);
        EXPECT_LE(now, left);
        std::printf("[ figure ] killed with %lld of %d tables left\n", static_cast<long long>(now), kTests);
        expectEveryTestWhole("after a kill");
        left = now;
    }
    ASSERT_GT(kills, 0);
    // The next start finishes what is left.
    startConsole(ini);
    ASSERT_TRUE(waitFor([&] { return oldCurveTables(file) == 0; }, 120000)) << console.readAll().toStdString();
    console.kill();
    ASSERT_TRUE(console.waitForFinished());
    expectEveryTestWhole("finished");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tables"));
    {
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QStringList tables = db.tables();
        tables.sort();
        EXPECT_EQ(tables, (QStringList{QStringLiteral("测试曲线"), QStringLiteral("铝箔TV参数")}));
        db.close();
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("tables"));
}

}  // namespace
