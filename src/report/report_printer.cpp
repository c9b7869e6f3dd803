/*
 * Turns a print command into output. command maps a toolbar key to a channel range, and print lays
 * out the pages from a fresh snapshot of the console state. It then sends them through the print
 * dialog to an installed printer or, with none installed, straight into a PDF file in the
 * documents folder. Failures and written files are reported through the prompter, and the last
 * range is kept so the reprint key repeats it.
 */
#include "report/report_printer.h"

#include "report/report_output.h"
#include "ui_text/ui_text.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace varnot {
namespace {

const char kTitle[] = "Varnot智能TV仪测试系统";
const char kNoPrinterSaved[] = "没有安装打印机，报告已保存为PDF文件：%1";
const char kSaved[] = "报告已保存为PDF文件：%1";
const char kNotWritten[] = "报告文件无法写入：%1";
const char kNotPrinted[] = "报告未能打印！";

}  // namespace

// printerInstalled and documentsFolder start with these system queries but are members, so they
// can be replaced.
ReportPrinter::ReportPrinter(std::function<ConsoleState()> state, const Plots& plots, const Curves& curves,
                             const SettingsStore& settings, std::function<Prompter&()> prompter)
    : printerInstalled([] { return !QPrinterInfo::availablePrinters().isEmpty(); }),
      documentsFolder([] { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }),
      state_(std::move(state)),
      plots_(plots),
      curves_(curves),
      settings_(settings),
      prompter_(std::move(prompter)) {}

bool ReportPrinter::command(QStringView key) {
    // Reprint repeats last_, which is the default range until a print has run.
    if (key == QLatin1String(kReprintKey)) {
        print(last_);
        return true;
    }
    const PrintCommand* c = printCommand(key);
    if (!c) return false;
    print(c->range);
    return true;
}

std::vector<ReportPage> ReportPrinter::pages(PrintRange range) const {
    const ConsoleState s = state_();
    std::array<PlotPicture, kChannels> pictures;
    for (int ch = 0; ch < kChannels; ++ch)
        pictures[ch] = channelPicture(s, curves_, ch, plots_.drawnTo[ch],
                                      currentShown() || s.kind[ch] == TestKind::Leakage);
    return layoutReport(s, pictures, settings_.read(Section::Topic, u"COMPANY"), range);
}

void ReportPrinter::print(PrintRange range) {
    // The range is recorded before layout, so a reprint repeats it even if this print fails or is
    // cancelled.
    last_ = range;
    const std::vector<ReportPage> laidOut = pages(range);
    if (printerInstalled())
        toPrinter(laidOut, range);
    else
        toPdfFile(laidOut, range);
}

void ReportPrinter::toPdfFile(const std::vector<ReportPage>& pages, PrintRange range) {
    const QString folder = documentsFolder();
    const QString file = freeFileName(folder, reportFileName(now(), range));
    // The folder is created first. Either failure gives the not-written message with the path that
    // was tried.
    const bool written = QDir().mkpath(folder) && writePdf(file, pages);
    const QString text = uiText(written ? kNoPrinterSaved : kNotWritten).arg(QDir::toNativeSeparators(file));
    prompter_().message(text, QString::fromUtf8(kTitle));
}

void ReportPrinter::toPrinter(const std::vector<ReportPage>& pages, PrintRange range) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    // Should the operator choose a PDF file in the dialog, its name is proposed as without a
    // printer.
    printer.setDocName(QFileInfo(reportFileName(now(), range)).completeBaseName());
    Prompter& prompter = prompter_();
    // A cancelled dialog ends here without any message.
    if (!prompter.printDialog(printer)) return;
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    if (toFile) printer.setFontEmbeddingEnabled(true);
    // Orientation is set again after the dialog, so the landscape pages print landscape whatever
    // the dialog left.
    printer.setPageOrientation(QPageLayout::Landscape);
    const bool printed = paintPages(printer, pages) && printer.printerState() != QPrinter::Error;
    if (!printed)
        prompter.message(
            toFile ? uiText(kNotWritten).arg(QDir::toNativeSeparators(printer.outputFileName()))
                   : QString::fromUtf8(kNotPrinted),
            QString::fromUtf8(kTitle));
    else if (toFile)
        prompter.message(uiText(kSaved).arg(QDir::toNativeSeparators(printer.outputFileName())),
                         QString::fromUtf8(kTitle));
}

}  // namespace varnot

namespace varnot {

void attachPrintCommands(QMenu* file, CommandRunner run, ReportPrinter& printer) {
    for (const PrintCommand& p : kPrintCommands) {
        const QString key = QString::fromLatin1(p.key);
        // The printer is captured by reference, so it must outlive the menu commands.
        addMenuCommand(file, QString::fromUtf8(p.caption), key, run, [&printer, key] { printer.command(key); });
    }
}

}  // namespace varnot
