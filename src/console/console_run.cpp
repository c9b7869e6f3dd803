// Run control of the console: starting and stopping channel groups from the toolbar, the checks
// before a start, what a visit of the run loop does and the end of a run.
#include "console/console.h"

#include "link/link_texts.h"
#include "console/channel_visit.h"
#include "run/evaluation.h"
#include "ui_text/ui_text.h"

#include <QStringList>

namespace varnot {
namespace {

struct GroupButton {
    const char* key;
    int lastCh;
    const char* startCaption;     // after a run
    const char* stopCaption;
    const char* ownStopCaption;   // set by its own stop
};

const GroupButton kGroupButtons[] = {
    {"test13", 2, "1-3测试开始", "1-3测试停止", "1-3路测试开始"},
    {"test46", 1, "1-2测试开始", "1-2测试停止", "1-2路测试开始"},
    {"test16", 0, "1路测试开始", "1路测试停止", "1路测试开始"},
};

QString startedPanel(int ch, TestKind kind) {
    return uiText(QStringLiteral("第%1路开始%2")).arg(QString::number(ch + 1), uiText(testKindName(kind)));
}

const GroupButton* groupButton(const QString& key) {
    for (const GroupButton& b : kGroupButtons)
        if (key == QLatin1String(b.key)) return &b;
    return nullptr;
}

}  // namespace

// An instrument answered on the link: the serial port found by its scan, or a TCP connection whose
// handshake was answered (a connection alone is not enough).
bool Console::linkOpen() const { return state_.openPort != 0 || connection_.ethernetConfirmed(); }

void Console::toolbarCommand(const QString& key) {
    if (const GroupButton* b = groupButton(key)) {
        if (state_.button(key).caption == QString::fromUtf8(b->stopCaption))
            stopGroup(key);
        else
            startGroup(key);
    } else if (key == u"stop16") {
        stopAll();
    } else if (key == u"new2") {
        resetChannels();
    } else if (key == u"save2") {
        save2Click();
    } else if (key == link_texts::kKeyEthernet) {
        ethernetCommand();
    }
}

void Console::startGroup(const QString& key) {
    const GroupButton* b = groupButton(key);
    if (!b || supervising()) return;
    // Either link serves: the serial port or the Ethernet connection.
    if (!linkOpen()) {
        prompter_.message(QStringLiteral("通信端口未打开！"), QStringLiteral("Varnot智能TV仪测试系统"));
        return;
    }
    // The test on screen is asked about before anything of it is cleared; No keeps it whole.
    if (!confirmDiscard(0, b->lastCh)) {
        emit changed();
        return;
    }
    emit runStarting();
    // A run locks its set-points: an entry still being typed is completed (checked, replaced,
    // linked) first, so no run starts on a half-typed value.
    completePendingEntries();
    // A record shown on the channels goes first: the checks and the run see the operator's own
    // texts, not the stored test's.
    for (int c = 0; c <= b->lastCh; ++c)
        if (tests_[c].shown()) clearTest(c);
    for (std::size_t i = 0; i < std::size(kGroupButtons); ++i)
        startButtonsBefore_[i] = state_.button(QString::fromLatin1(kGroupButtons[i].key));
    rangeBefore_ = {state_.firstCh, state_.lastCh};
    state_.startPending = true;
    state_.firstCh = 0;
    state_.lastCh = b->lastCh;
    for (const GroupButton& other : kGroupButtons) {
        Control& button = state_.button(QString::fromLatin1(other.key));
        if (&other == b)
            button.caption = QString::fromUtf8(b->stopCaption);
        else
            button.enabled = false;
    }
    emit changed();
    run();
}

void Console::run() {
    // Two channels under one record name would overwrite each other's test: the first shared name
    // is named with its channels, and the run does not start.
    for (int c = state_.firstCh; c <= state_.lastCh; ++c) {
        const QString channel = uiText(QStringLiteral("第%1路"));
        QStringList sharing{channel.arg(c + 1)};
        for (int d = c + 1; d <= state_.lastCh; ++d)
            if (recordNameOf(d) == recordNameOf(c)) sharing << channel.arg(d + 1);
        if (sharing.size() < 2) continue;
        const QString last = sharing.takeLast();
        prompter_.message(uiText(QStringLiteral("%1和%2的测试编号与位置相同（%3），请修改后再开始测试！"))
                              .arg(sharing.join(uiText(QStringLiteral("、"))), last, recordNameOf(c)),
                          QString::fromUtf8(kApplicationName));
        refuseStart();
        return;
    }
    for (int c = state_.firstCh; c <= state_.lastCh; ++c) {
        const TestKind kind = state_.kind[c];
        const std::optional<bool> exists = checkRecordExists(c);
        if (!exists) {
            prompter_.message(QStringLiteral("本地测试数据库被其他程序占用，无法检查同名记录，请稍后再开始测试！"),
                              QString::fromUtf8(kApplicationName));
            refuseStart();
            return;
        }
        if (*exists) {
            const bool elec = kind == TestKind::Electrolyte;
            const QString number = state_.field(elec ? Field::ElecTestNumber : Field::TvTestNumber, c) +
                                   state_.field(elec ? Field::ElecPosition : Field::TvPosition, c);
            prompter_.message(uiText(QStringLiteral("同名记录%1编号：%2 已经存在，请使用其他的编号！"))
                                  .arg(uiText(testKindName(kind)), number),
                              QString::fromUtf8(kApplicationName));
            refuseStart();
            return;
        }
        state_.statusPanels[c] = startedPanel(c, kind);
    }
    emit changed();
    if (!prompter_.question(QStringLiteral("您确定要开始运行吗？"), QStringLiteral("信息提示"))) {
        for (int c = state_.firstCh; c <= state_.lastCh; ++c)
            state_.statusPanels[c] = uiText(QStringLiteral("第%1路测试关闭")).arg(c + 1);
        refuseStart();
        return;
    }
    // Only now, with the start confirmed, the channels are cleared for the new test.
    clearChannels();
    for (int c = state_.firstCh; c <= state_.lastCh; ++c)
        state_.statusPanels[c] = startedPanel(c, state_.kind[c]);
    // The sheet values typed for this run's sheets stay: they are stored with the sheets.
    if (state_.lastCh == 2) batchEntry_.clearResults();
    for (int c = 0; c < kChannels; ++c) {
        const bool in = c <= state_.lastCh;
        state_.chEnded[c] = !in;
        state_.chStopped[c] = !in;
        curves_.stored[c] = 0;
        view_.endSample[c] = 0;
        if (in) beginTest(c);
    }
    // The sheets go to the batch of channel 1's test number, tested at its formation voltage.
    mirrorSerial();
    if (state_.kind[0] == TestKind::TV) batchEntry_.testedAt(state_.field(Field::FormationVoltage, 0));
    state_.startPending = false;
    state_.n = 1;
    state_.testRun = true;
    loop_.start();
    beginJournal();
    emit changed();
}

void Console::refuseStart() {
    // A refused start leaves no half-started run behind: the start buttons show what they showed
    // before it and no channel of the group waits for a run.
    for (std::size_t i = 0; i < std::size(kGroupButtons); ++i)
        state_.button(QString::fromLatin1(kGroupButtons[i].key)) = startButtonsBefore_[i];
    for (int c = 0; c < kChannels; ++c) {
        state_.chStopped[c] = true;
        state_.chEnded[c] = true;
    }
    state_.startPending = false;
    state_.firstCh = rangeBefore_.first;
    state_.lastCh = rangeBefore_.second;
    emit changed();
}

void Console::acquisitionTick() {
    // The run loop visits whatever of the last round it has not reached before the next sample is
    // stored, and stores none once every channel of the run has stopped.
    loop_.tick([this] {
        Live l = live();
        varnot::acquisitionTick(l);
        // The sample just stored, with what changed since the last record, is on disk before the
        // next one is taken.
        if (supervising()) journal_.tick(curves_, state_.n - 1);
    });
    emit changed();
}

bool Console::allChannelsStopped() const {
    return state_.chStopped[0] && state_.chStopped[1] && state_.chStopped[2];
}

void Console::visit(int ch) {
    Live l = live();
    const bool wasEnded = state_.chEnded[ch];
    visitChannel(l, settings_, ch);
    // A test is stored with what it ran with: limits changed after its end do not reach its record.
    if (!wasEnded && state_.chEnded[ch]) concludeTest(ch);
}

void Console::endOfRun() {
    // Called by the run loop, which supervises nothing any more.
    for (int c = state_.firstCh; c <= state_.lastCh; ++c)
        if (tests_[c].state == TestState::Running) concludeTest(c);
    view_.sparkCount.fill(0);
    settings_.storeCoefficients(state_.coefficients);
    loop_.stopSampling();
    state_.testRun = false;
    for (const GroupButton& b : kGroupButtons) {
        Control& button = state_.button(QString::fromLatin1(b.key));
        button.enabled = true;
        button.caption = QString::fromUtf8(b.startCaption);
    }
    settings_.sync();
    journal_.end();
    emit changed();
    // The journal stays as long as the test is on screen and not stored whole: until it is saved,
    // given up for a new test, or the console is closed in order.
    if (prompter_.question(QStringLiteral("测试结束，需要保存吗？"), QStringLiteral("信息提示"))) save2Click();
    state_.n = 0;
    emit changed();
    emit runEnded();
}

void Console::stopGroup(const QString& key) {
    const GroupButton* b = groupButton(key);
    if (!b) return;
    for (int c = 0; c < 3; ++c) state_.chStopped[c] = true;
    state_.n = 0;
    state_.button(key).caption = QString::fromUtf8(b->ownStopCaption);
    // Until the run has ended (and its end enables the starts) no start button looks usable.
    if (supervising()) state_.button(key).enabled = false;
    loop_.scheduleRound();
    emit changed();
}

void Console::stopAll() {
    for (const GroupButton& b : kGroupButtons) {
        Control& button = state_.button(QString::fromLatin1(b.key));
        button.enabled = !supervising();  // a supervised run's end enables them
        button.caption = QString::fromUtf8(b.startCaption);
    }
    for (int c = 0; c <= 3; ++c) state_.chStopped[c] = true;
    state_.n = 0;
    loop_.scheduleRound();
    emit changed();
}

}  // namespace varnot
