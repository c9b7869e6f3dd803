// The keeper of the console's run journal: it begins the journal of a supervised run, writes what
// every tick, round of visits and the run's end changed, notes what a save of the run's tests
// stored, and lets the journal go with its test. At start-up it finds a run of this console's
// folder that never ended in order, asks about it and claims its journal for the run put back.
#pragma once

#include "acquisition/curves.h"
#include "acquisition/plot_axes.h"
#include "common/channel_view.h"
#include "common/prompter.h"
#include "run/journal_file.h"
#include "settings/settings_store.h"
#include "state/console_state.h"

#include <QString>

#include <functional>
#include <optional>

namespace varnot {

// What the status bar says of a run journal that cannot be written, with the file and the reason.
QString journalNotWritten(const QString& reason);

class JournalKeeper {
public:
    // The journal records what `state`, `view` and `plots` show of the run's channels; it lives
    // in the folder of the local test databases the settings name.
    JournalKeeper(const SettingsStore& settings, Prompter& prompter, const ConsoleState& state,
                  const ChannelView& view, const Plots& plots);

    // Told of a journal that cannot be written, at its start or in the middle of its run, with the
    // text the operator is shown (journalNotWritten). The run goes on without it.
    std::function<void(const QString& notice)> announce;

    // A supervised run starts: `frame` holds its channels and switches; the keeper dates it and
    // puts it in its folder. A journal still kept for a test before goes first.
    void begin(JournalMeta frame);
    // Sample k was stored (on to the disk); a round of visits ended; the run loop ended the run.
    void tick(const Curves& curves, int k);
    void note();
    void end();
    // A save of the run's tests did one part of a channel's test.
    void stored(int ch, StoredPart part);
    // The run's tests were saved, given up for a new test, or the console closed in order.
    void discard();
    // The kept journal's file, empty when none is kept.
    QString path() const { return journal_.active() ? journal_.path() : QString(); }

    // Start-up: the oldest journal in this console's folder that nobody holds and that holds a
    // whole run of this folder is offered back. Yes keeps it (its torn tail cut off) for the run
    // put back and returns what it read; No sets it aside, never to be offered again. Journals of
    // running consoles and journals copied in from other folders are left alone.
    std::optional<JournalReading> takeInterruptedRun();

private:
    QString folder() const;
    RunState now() const;

    const SettingsStore& settings_;
    Prompter& prompter_;
    const ConsoleState& state_;
    const ChannelView& view_;
    const Plots& plots_;
    RunJournal journal_;
};

}  // namespace varnot
