// The print commands of the console. A print lays out the pages of its channel groups from the
// console's fields and plots as they stand (a test just run, or stored tests put back by the
// record display) and sends them to a printer chosen in the print dialog, which offers a PDF file
// too; where no printer is installed the pages go to a PDF file in the user's documents folder,
// and the operator is told its path.
#pragma once

#include "acquisition/curves.h"
#include "acquisition/plot_axes.h"
#include "common/prompter.h"
#include "report/report_layout.h"
#include "settings/settings_store.h"
#include "state/console_state.h"
#include "widgets/window_entry.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <functional>

namespace varnot {

class ReportPrinter {
  public:
    // `state` gives what a print shows of each channel: the fields and kind of its test; `curves`
    // and `plots` its curve and how far it is drawn.
    ReportPrinter(std::function<ConsoleState()> state, const Plots& plots, const Curves& curves,
                  const SettingsStore& settings, std::function<Prompter&()> prompter);

    // print13, print46, print16, or print2 (the range of the last print). False for other keys.
    bool command(QStringView key);
    void print(PrintRange range);
    PrintRange lastRange() const { return last_; }
    // The pages a print of the range lays out now.
    std::vector<ReportPage> pages(PrintRange range) const;

    // What the machine offers; tests put their own in place.
    std::function<bool()> printerInstalled;
    std::function<QString()> documentsFolder;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // Whether the plots show the current curve: the printed plots then show it too (a leakage
    // test's always does, it is what the test judges).
    std::function<bool()> currentShown = [] { return false; };

  private:
    void toPdfFile(const std::vector<ReportPage>& pages, PrintRange range);
    void toPrinter(const std::vector<ReportPage>& pages, PrintRange range);

    std::function<ConsoleState()> state_;
    const Plots& plots_;
    const Curves& curves_;
    const SettingsStore& settings_;
    std::function<Prompter&()> prompter_;
    PrintRange last_{0, 0};
};

// 打印1-3通道, 打印4-6通道 and 打印1-6通道 at the end of `file`, each under its key as object name.
void attachPrintCommands(QMenu* file, CommandRunner run, ReportPrinter& printer);

}  // namespace varnot
