// Ends as the program ends while its last window is closed during a page
// load: a cutter (the only window) asks for a page whose read never goes on,
// is closed once the read is held, and the event loop returns. Prints
// "held" once the read is held and "loop ended" when the loop has returned;
// the process must then end with the loop's result, the read still held.
// Given a file name, a pasted picture is also being stored under that name
// on a background work (answerpicture::store), its write held until the end
// of the process has begun; held there, it tries a second store (the name
// with ".late.png" added), which must write nothing, then goes on: the first
// picture must then be whole when the process has ended, and the second
// must not be there.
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
#include "capture/question/AnswerPicture.h"
#include "platform/PartFile.h"
#include "ui/AwaitTask.h"

namespace {

// A picture of stripes, so that its encoding is not a few bytes.
QImage stripes()
{
    QImage picture(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7) % 256, (y * 3) % 256, ((x + y) * 5) % 256));
    return picture;
}

}  // namespace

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
        if (argc >= 2) {
            const QString target = QString::fromLocal8Bit(argv[1]);
            const QString late = target + QStringLiteral(".late.png");
            // The first write to the picture's part file waits until the end
            // has begun; the store then tries another picture.
            static thread_local bool inside = false;
            platform::partfile::setWriteFault([late](qint64, qint64) {
                if (inside)
                    return true;
                inside = true;
                writing = true;
                while (!backgroundEndBegun())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (answerpicture::store(stripes(), late))
                    std::printf("late store written\n");
                inside = false;
                return true;
            });
            startInBackground([target] { answerpicture::store(stripes(), target); });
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
    }
    return exitLeavingBackgroundWork(result);
}
