#include "tools/backup/Notebook.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstring>
#include <spawn.h>
#include <vector>

extern char** environ;

namespace notebook {

namespace {

// This process's environment with APPDATA set to appData, byte for byte.
std::vector<QByteArray> environmentWith(const QByteArray& appData)
{
    std::vector<QByteArray> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "APPDATA=", 8) != 0)
            entries.emplace_back(*entry);
    }
    entries.push_back("APPDATA=" + appData);
    return entries;
}

// Starts program with no arguments in folder, in a session of its own, its
// signals at their defaults and none blocked. posix_spawn runs no code of
// this process in the child (only the C library's own, up to the exec), so
// no lock that another thread holds can stop it, and this process waits for
// nothing beyond the exec. The program outlives this process. 0 or errno.
int spawnDetached(const QByteArray& program, const QByteArray& folder, const std::vector<QByteArray>& environment)
{
    std::vector<char*> envp;
    for (const QByteArray& entry : environment)
        envp.push_back(const_cast<char*>(entry.constData()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.constData()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    int rc = posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    if (rc == 0)
        rc = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc == 0)
        rc = posix_spawnattr_setsigmask(&attributes, &none);
    if (rc == 0)
        rc = posix_spawnattr_setsigdefault(&attributes, &all);
    pid_t pid = 0;
    if (rc == 0)
        rc = posix_spawn(&pid, program.constData(), &actions, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

}  // namespace

QString programPath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Lorvane"));
}

bool opensFolder(const QString& dataFolder)
{
    return QFileInfo(dataFolder).fileName() == QLatin1String("Lorvane");
}

bool start(const QString& programFolder, const QString& dataFolder, QString& error)
{
    const QString program = programPath(programFolder);
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        error = QStringLiteral("无法重新打开错题本：找不到程序 %1").arg(program);
        return false;
    }
    const QByteArray root = QFile::encodeName(QFileInfo(dataFolder).absolutePath());
    const int rc = spawnDetached(QFile::encodeName(program), root, environmentWith(root));
    if (rc != 0) {
        error = QStringLiteral("无法重新打开错题本 %1：%2").arg(program, QString::fromLocal8Bit(std::strerror(rc)));
        return false;
    }
    return true;
}

}  // namespace notebook
