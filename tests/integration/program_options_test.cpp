// The programs' --help and --version on a machine without a display: each prints and exits 0.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One row of the suite: a program, the single option it is run with, and the texts its standard
// output must all contain.
struct Case {
    // Becomes the generated test name, so it must be unique across the suite and hold only
    // characters gtest accepts.
    const char* name;
    const char* program;
    const char* option;
    QStringList printed;  // each must appear in what the program prints
};

// gtest prints a parameter through this in failure messages, so a failing case reads like its
// command line.
void PrintTo(const Case& c, std::ostream* os) { *os << c.program << ' ' << c.option; }

class ProgramOptions : public ::testing::TestWithParam<Case> {};

TEST_P(ProgramOptions, PrintAndExitWithoutADisplay) {
    const Case& c = GetParam();
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display variables, a program that tried to open a window would fail, so passing
    // shows each option is handled without one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(env);
    program.start(QString::fromLatin1(c.program), {QString::fromLatin1(c.option)});
    // A hang fails the case after 60 seconds, and the assert stops further checks on a process
    // that never ended.
    ASSERT_TRUE(program.waitForFinished(60000)) << c.program;
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    for (const QString& text : c.printed)
        EXPECT_TRUE(out.contains(text)) << text.toStdString() << " in\n" << out.toStdString();
}

// The version cases expect this text between a space and a newline, so anything appended to it on
// that line fails them.
const QString kVersion = QStringLiteral(VARNOT_VERSION);

INSTANTIATE_TEST_SUITE_P(
    ConsoleAndSimulator, ProgramOptions,
    ::testing::Values(
        Case{"ConsoleHelp", VARNOT_CONSOLE_PROGRAM, "--help",
             {"Usage:", "--demo", "--settings <file>", "--connect <n>", "--start", "--speed <x>", "--tab <n>",
              "--lang <language>", "--screenshot <file>", "--unattended", "--report-startup", "--version"}},
        Case{"ConsoleShortHelp", VARNOT_CONSOLE_PROGRAM, "-h", {"--demo", "--lang <language>"}},
        Case{"ConsoleVersion", VARNOT_CONSOLE_PROGRAM, "--version", {QStringLiteral(" ") + kVersion + u'\n'}},
        Case{"SimulatorHelp", VARNOT_SIM_PROGRAM, "--help", {"Usage:", "--pty <path>", "--tcp <port>", "--channel", "--version"}},
        Case{"SimulatorVersion", VARNOT_SIM_PROGRAM, "--version", {QStringLiteral("varnot-sim ") + kVersion + u'\n'}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
