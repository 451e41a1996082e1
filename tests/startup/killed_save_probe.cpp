// A save killed inside its writes: the parts of the files given (named
// parts, as on a file system without O_TMPFILE) are written one after the
// other, each whole and flushed, and the process is killed (SIGKILL, as a
// power button or the system's memory killer ends it) in the middle of the
// last one's write. It never ends on its own: an exit code says what went
// wrong before the kill.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <csignal>
#include <memory>
#include <unistd.h>
#include <vector>

#include "platform/PartFile.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    platform::partfile::setUnnamedParts(false);
    static std::atomic<bool> lastPart{false};
    platform::partfile::setWriteFault([](qint64 offset, qint64) {
        if (lastPart && offset > 0)
            ::kill(::getpid(), SIGKILL);
        return true;
    });
    const QByteArray half(2048, 'n');
    std::vector<std::unique_ptr<platform::PartFile>> parts;
    for (int i = 1; i < argc; ++i) {
        lastPart = i == argc - 1;
        auto part = std::make_unique<platform::PartFile>(QString::fromLocal8Bit(argv[i]));
        if (!part->isOpen() || !part->write(half.constData(), half.size()) ||
            !part->write(half.constData(), half.size()) || !part->sync())
            return 3;
        parts.push_back(std::move(part));
    }
    return 4;
}
