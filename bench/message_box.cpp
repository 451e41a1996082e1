// The message box with texts of any size beside one with a short text: the
// time from the call to a box laid out and shown (the constructor breaks and
// cuts the text, the layout measures it), and the box's width.
//
//     bench_message_box [rounds]
//
// rounds: boxes built per text (default 5). Prints the median per text, its
// ratio to the short text's, and the width of the box.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "ui/QMessageBoxBase.h"

int main(int argc, char** argv)
{
    QTemporaryDir appData;
    bench::useOffscreenAndPrivateData(appData);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    struct Text {
        const char* name;
        QString text;
    };
    const QString words = QStringLiteral("还原失败：无法读取 ");
    const std::vector<Text> texts = {
        {"short", QStringLiteral("还原失败：无法读取 a.jpg：CRC error")},
        {"first line 1 M, no space", QString(1 << 20, QLatin1Char('x'))},
        {"first line 3 M, no space", QString(3 << 20, QLatin1Char('x'))},
        {"first line 10 M, no space", QString(10 << 20, QLatin1Char('x')) + QStringLiteral("\n第二行")},
        {"first line 10 M, words", words.repeated((10 << 20) / words.size())},
        {"1 M lines", QStringLiteral("名称\n").repeated(1 << 20)},
    };
    double shortMs = 0;
    std::printf("%-28s %12s %8s %10s\n", "text", "median ms", "ratio", "width px");
    for (const Text& t : texts) {
        std::vector<double> samples;
        int width = 0;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer clock;
            clock.start();
            QMessageBoxBase box(nullptr, QStringLiteral("提示"), t.text, QMessageBoxBase::Information);
            box.show();
            QCoreApplication::processEvents();
            samples.push_back(clock.nsecsElapsed() / 1e6);
            width = box.frameGeometry().width();
        }
        const double median = bench::quantile(samples, 0.5);
        if (shortMs == 0)
            shortMs = median;
        std::printf("%-28s %12.1f %8.1f %10d\n", t.name, median, median / shortMs, width);
    }
    return 0;
}
