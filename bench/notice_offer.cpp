// The web service's version offer of many short lines (an answer of about
// 1 MB under its 1 MiB bound holds 250,000 of them), shown as the program
// shows it, beside the way of one word-wrapped rich label per line: the
// time from the lines (as the worker has read them) to the dialog shown,
// and the process's peak memory.
//
//     bench_notice_offer [lines] [per-line]
//
// lines: the number of lines (default 250000); "per-line" shows them one
// label each. Run each way in a process of its own, as the peak memory is
// the process's. Prints the lines, the way, the milliseconds and the peak
// resident memory in MB before and after.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "service/Infomation.h"
#include "service/NoticeText.h"

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Each line a label of its own, each parsed and laid out alone. The window
// is held to a screen's size, as a desktop holds it (the offscreen platform
// would give it a backing store of millions of pixels' height).
void showPerLine(const std::vector<std::string>& lines)
{
    QDialog dialog(nullptr, Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    dialog.resize(800, 600);
    for (const std::string& line : lines) {
        auto* label = new QLabel(notice::lineHtml(QString::fromUtf8(line.c_str())), &dialog);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    dialog.show();
    QCoreApplication::processEvents();
}

void showAsTheProgramDoes(const std::vector<std::string>& lines)
{
    Infomation dialog("新版本", lines, QStringLiteral("官网下载"), QStringLiteral("下次再说"), nullptr);
    dialog.show();
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir appData;
    bench::useOffscreenAndPrivateData(appData);
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 250000;
    const bool perLine = argc > 2 && std::strcmp(argv[2], "per-line") == 0;

    // Lines of two characters and a number, about 4 bytes each in the answer.
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        lines.push_back("v" + std::to_string(i % 10));
    const double before = peakMegabytes();

    QElapsedTimer clock;
    clock.start();
    if (perLine)
        showPerLine(lines);
    else
        showAsTheProgramDoes(lines);
    const double ms = clock.nsecsElapsed() / 1e6;
    std::printf("%-8s %-16s %12s %14s %14s\n", "lines", "way", "ms", "peak MB before", "peak MB after");
    std::printf("%-8d %-16s %12.1f %14.1f %14.1f\n", count, perLine ? "label per line" : "one document", ms, before,
                peakMegabytes());
    return 0;
}
