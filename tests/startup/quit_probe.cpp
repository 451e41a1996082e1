// Ends as the program ends while its last window is closed during a page
// load: a cutter (the only window) asks for a page whose read never goes on,
// is closed once the read is held, and the event loop returns. Prints
// "held" once the read is held and "loop ended" when the loop has returned;
// the process must then end with the loop's result, the read still held.
// Given a file name, a background work also writes that file under a
// BackgroundWrite, finishing only after the loop has ended: the file must
// then be whole when the process has ended.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "capture/cutter/PageLoad.h"
#include "capture/cutter/imageCut.h"
#include "ui/AwaitTask.h"

int main(int argc, char** argv)
{
    int result = 1;
    {
        QApplication app(argc, argv);
        leaveBackgroundWorkAtExit();
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("page.png"));
        QImage picture(400, 300, QImage::Format_RGB888);
        picture.fill(Qt::white);
        if (!dir.isValid() || !picture.save(page))
            return 2;
        static std::atomic<bool> held{false};
        static std::atomic<bool> writing{argc < 2};
        static std::atomic<bool> loopEnded{false};
        if (argc >= 2) {
            const QString target = QString::fromLocal8Bit(argv[1]);
            startInBackground([target] {
                BackgroundWrite write;
                if (!write.allowed())
                    return;
                writing = true;
                while (!loopEnded)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                QFile file(target);
                if (!file.open(QIODevice::WriteOnly))
                    return;
                const QByteArray block(64 * 1024, 'x');
                for (int i = 0; i < 64; ++i)
                    file.write(block);
                file.write("end");
            });
        }
        pageload::setBeforeRead([](const QString&) {
            held = true;
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        });
        auto* cutter = new imageCut;
        cutter->setAttribute(Qt::WA_DeleteOnClose);
        cutter->resize(400, 300);
        cutter->show();
        cutter->loadImage(page);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&poll, cutter] {
            if (!held || !writing)
                return;
            poll.stop();
            std::printf("held\n");
            std::fflush(stdout);
            cutter->close();
        });
        poll.start(5);
        result = app.exec();
        std::printf("loop ended\n");
        std::fflush(stdout);
        loopEnded = true;
    }
    return exitLeavingBackgroundWork(result);
}
