#include "console/journal_keeper.h"

#include "ui_text/ui_text.h"

#include <QDateTime>
#include <QDir>

namespace varnot {
namespace {

const QString kRecoverQuestion = QStringLiteral("上次测试未正常结束，是否恢复？");

}  // namespace

QString journalNotWritten(const QString& reason) {
    return uiText(QStringLiteral("运行记录无法写入，测试中断时数据无法恢复：%1")).arg(reason);
}

JournalKeeper::JournalKeeper(const SettingsStore& settings, Prompter& prompter, const ConsoleState& state,
                             const ChannelView& view, const Plots& plots)
    : settings_(settings), prompter_(prompter), state_(state), view_(view), plots_(plots) {
    journal_.onWriteFailure = [this](const QString& reason) {
        if (announce) announce(journalNotWritten(reason));
    };
}

QString JournalKeeper::folder() const { return QDir(settings_.text("dbpath")).absolutePath(); }

RunState JournalKeeper::now() const { return runStateOf(state_, view_, plots_); }

void JournalKeeper::begin(JournalMeta frame) {
    frame.startedMs = QDateTime::currentMSecsSinceEpoch();
    frame.folder = folder();
    // A folder that cannot be written keeps no journal; the run itself goes on, and the operator
    // is told that a crash would lose it.
    if (QString error; !journal_.begin(frame, now(), &error) && announce) announce(journalNotWritten(error));
}

void JournalKeeper::tick(const Curves& curves, int k) { journal_.tick(now(), curves, k); }

void JournalKeeper::note() { journal_.note(now()); }

void JournalKeeper::end() { journal_.end(now()); }

void JournalKeeper::stored(int ch, StoredPart part) { journal_.stored(ch, part); }

void JournalKeeper::discard() { journal_.discard(); }

std::optional<JournalReading> JournalKeeper::takeInterruptedRun() {
    const QString here = folder();
    for (const QString& path : RunJournal::journalsIn(here)) {
        QByteArray bytes;
        if (!journal_.claim(path, &bytes)) continue;  // a running console's journal
        JournalReading reading = readJournal(bytes);
        if (!reading.valid) {
            // Nothing whole to put back (the console ended while the header was written).
            journal_.setAside();
            continue;
        }
        if (reading.meta.folder != here) {
            // Copied or moved here from the folder of other databases: not this console's.
            journal_.release();
            continue;
        }
        if (!prompter_.question(kRecoverQuestion, QStringLiteral("信息提示"))) {
            journal_.setAside();
            continue;
        }
        journal_.keep(reading.wholeBytes);
        return reading;
    }
    return std::nullopt;
}

}  // namespace varnot
