#include "tools/backup/Archive.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <zip.h>

#include "core/Sqlite.h"
#include "tools/backup/Journals.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace archive {

namespace {

// The common causes of a failed read or write in the pupil's words (the
// system's and libzip's own texts are English).
QString systemCause(int code)
{
    switch (code) {
    case EACCES:
    case EPERM: return QStringLiteral("没有访问权限");
    case ENOENT: return QStringLiteral("文件不存在");
    case EROFS: return QStringLiteral("文件系统是只读的");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("磁盘空间不足");
    case EIO: return QStringLiteral("读写磁盘时出错");
    case EISDIR: return QStringLiteral("这是一个文件夹");
    case ENOMEM: return QStringLiteral("内存不足");
    default: return QStringLiteral("系统错误 %1").arg(code);
    }
}

QString zipCause(const zip_error_t* err)
{
    const int system = zip_error_code_system(err);
    switch (zip_error_code_zip(err)) {
    case ZIP_ER_NOZIP: return QStringLiteral("这不是备份文件（不是 zip 压缩文件）");
    case ZIP_ER_NOENT: return QStringLiteral("文件不存在");
    case ZIP_ER_MEMORY: return QStringLiteral("内存不足");
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_RENAME:
    case ZIP_ER_REMOVE:
    case ZIP_ER_TMPOPEN: return system != 0 ? systemCause(system) : QStringLiteral("读写出错");
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("备份文件已损坏或无法识别");
    default: return QStringLiteral("压缩文件出错（代码 %1）").arg(zip_error_code_zip(err));
    }
}

QString zipErrorText(zip_t* za)
{
    return zipCause(zip_get_error(za));
}

QString openErrorText(int code)
{
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    const int system = errno;
    QString text = zip_error_code_zip(&err) == ZIP_ER_OPEN || zip_error_code_zip(&err) == ZIP_ER_READ
                       ? systemCause(system)
                       : zipCause(&err);
    zip_error_fini(&err);
    return text;
}

QString systemErrorText()
{
    return systemCause(errno);
}

QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

constexpr quint64 kBlock = 4096;

QString cancelledText()
{
    return QStringLiteral("已取消");
}

// What the pupil can do where a restore stops: the archive cannot be read
// as a whole, the data folder's disk takes no more, or is full.
QString damaged(const QString& why)
{
    return why + QStringLiteral("。") + chooseAnotherText();
}

QString unwritable(const QString& why)
{
    return why + QStringLiteral("。请确认数据文件夹所在的磁盘可以写入后再还原");
}

QString full(const QString& why)
{
    return why + QStringLiteral("。请腾出磁盘空间后再还原");
}

// libzip's report while it writes the archive: the share of the entries
// done, with the share of the current entry's bytes within its part (the
// entries are written in the order they were added). Turned back into the
// bytes written, so that the bar follows the bytes and not the entries.
struct Packing {
    Progress* progress = nullptr;
    std::vector<quint64> sizes;   // of each entry, in order
    std::vector<quint64> before;  // the bytes of the entries before it
};

void onPacking(zip_t*, double fraction, void* state)
{
    const auto* packing = static_cast<const Packing*>(state);
    const size_t count = packing->sizes.size();
    if (count == 0)
        return;
    const double at = qBound(0.0, fraction, 1.0) * static_cast<double>(count);
    const size_t entry = qMin(count - 1, static_cast<size_t>(at));
    const double within = qBound(0.0, at - static_cast<double>(entry), 1.0);
    packing->progress->advance(packing->before[entry] +
                               static_cast<quint64>(within * static_cast<double>(packing->sizes[entry])));
}

int onPackingCancel(zip_t*, void* state)
{
    return static_cast<const Packing*>(state)->progress->cancelled.load() ? 1 : 0;
}

quint64 roundUp(quint64 bytes)
{
    return (bytes + kBlock - 1) / kBlock * kBlock;
}

// The text of a failed write of `name` into `path`: a full file system is
// named as such (Qt's own text for it can be as vague as "Unknown error"),
// with the folder the pupil knows (`shown`), not the hidden one written to.
QString writeFailure(const QString& name, const QString& path, const QString& shown, const QString& detail,
                     quint64 stillToWrite)
{
    if (errno == ENOSPC || errno == EDQUOT || freeBytes(QFileInfo(path).absolutePath()) < stillToWrite + kBlock)
        return full(diskFullText(shown));
    return unwritable(QStringLiteral("无法写入 %1：%2").arg(name, detail));
}

// Writes the data of the open entry to path; checks the size and, through
// libzip, the CRC. A full file system is said with the folder `shown`.
bool extractEntry(zip_t* za, zip_uint64_t index, const QString& name, const QString& path, const QString& shown,
                  QString& error, Progress* progress, quint64 doneBefore)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0) {
        error = damaged(QStringLiteral("无法读取 %1：%2").arg(name, zipErrorText(za)));
        return false;
    }
    zip_file_t* zf = zip_fopen_index(za, index, 0);
    if (!zf) {
        error = damaged(QStringLiteral("无法读取 %1：%2").arg(name, zipErrorText(za)));
        return false;
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        zip_fclose(zf);
        error = unwritable(QStringLiteral("无法写入 %1：%2").arg(name, systemErrorText()));
        return false;
    }
    if (!(st.valid & ZIP_STAT_SIZE)) {
        zip_fclose(zf);
        error = damaged(QStringLiteral("备份文件已损坏：%1 没有记录大小").arg(name));
        return false;
    }
    char buffer[64 * 1024];
    zip_uint64_t total = 0;
    bool ok = true;
    for (;;) {
        zip_int64_t n = zip_fread(zf, buffer, sizeof buffer);
        if (n < 0) {
            error = damaged(QStringLiteral("无法读取 %1：%2").arg(name, zipCause(zip_file_get_error(zf))));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // The size check before extracting relies on the recorded sizes.
        if (total + static_cast<zip_uint64_t>(n) > st.size) {
            error = damaged(QStringLiteral("备份文件已损坏：%1 比记录的大小更长").arg(name));
            ok = false;
            break;
        }
        errno = 0;
        if (out.write(buffer, n) != n) {
            error = writeFailure(name, path, shown, systemErrorText(), st.size - total);
            ok = false;
            break;
        }
        total += static_cast<zip_uint64_t>(n);
        if (progress) {
            progress->advance(doneBefore + total);
            if (progress->cancelled.load()) {
                error = cancelledText();
                ok = false;
                break;
            }
        }
    }
    if (zip_fclose(zf) != 0 && ok) {
        error = damaged(QStringLiteral("无法读取 %1").arg(name));
        ok = false;
    }
    if (ok && total != st.size) {
        error = damaged(QStringLiteral("%1 不完整").arg(name));
        ok = false;
    }
    errno = 0;
    if (ok && !out.flush()) {
        error = writeFailure(name, path, shown, systemErrorText(), 0);
        ok = false;
    }
    if (ok && ::fsync(out.handle()) != 0) {
        error = writeFailure(name, path, shown, systemErrorText(), 0);
        ok = false;
    }
    out.close();
    if (ok && (st.valid & ZIP_STAT_MTIME))
        out.setFileTime(QDateTime::fromSecsSinceEpoch(st.mtime), QFileDevice::FileModificationTime);
    return ok;
}

// Whether the entry is one of the notebook's databases.
bool isDatabase(const QString& name)
{
    return name == QLatin1String(databaseEntry()) || name == QLatin1String("database/phrase.db");
}

// The size the archive gives for entry index.
quint64 entryBytes(zip_t* za, zip_int64_t index)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        return st.size;
    return 0;
}

// The sizes of the entries taken, together.
quint64 entryBytes(zip_t* za, const std::vector<bool>& taken)
{
    quint64 bytes = 0;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (taken[i])
            bytes += entryBytes(za, static_cast<zip_int64_t>(i));
    }
    return bytes;
}

// The space the archive's entries taken take once extracted: each file's size
// rounded up to whole 4 KiB blocks, and one block more for every entry.
// Fails for an entry without a size.
bool neededBytes(zip_t* za, const std::vector<bool>& taken, quint64& bytes, QString& error)
{
    bytes = 0;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (!taken[static_cast<std::size_t>(i)])
            continue;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            error = damaged(QStringLiteral("无法读取备份文件：%1").arg(zipErrorText(za)));
            return false;
        }
        // Sizes near 2^64 must not wrap the sum around.
        const quint64 entry = st.size > (quint64(1) << 62) ? (quint64(1) << 62) : roundUp(st.size) + kBlock;
        bytes = bytes > (quint64(1) << 62) - entry ? (quint64(1) << 62) : bytes + entry;
    }
    return true;
}

// Room for the entries taken on the file system that holds target.
bool hasRoom(zip_t* za, const std::vector<bool>& taken, const QString& target, QString& error)
{
    quint64 needed = 0;
    if (!neededBytes(za, taken, needed, error))
        return false;
    const QString folder = QFileInfo(target).absolutePath();
    const quint64 free = freeBytes(folder);
    if (needed <= free)
        return true;
    error = full(diskFullText(folder, needed, free));
    return false;
}

// fsync of a folder, so that the names in it last across a power cut.
bool syncFolder(const QString& folder)
{
    const int fd = ::open(local(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// syncFolder for root and every folder below it (links are not followed).
bool syncFolders(const QString& root)
{
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!it.fileInfo().isSymLink() && !syncFolder(it.filePath()))
            return false;
    }
    return syncFolder(root);
}

// Whether the folder that holds rel (relative to the data folder) is
// packed: a name left out is named by its topmost folder alone.
bool parentPacked(const QString& rel)
{
    const int slash = rel.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || isPackableName(local(rel.left(slash + 1)));
}

// Notes in leftOut the names in the folder at path (rel, relative to the
// data folder as the file system spells it; empty for the data folder
// itself) that are not text in the system's encoding (UTF-8): Qt's listing
// passes over them, and no archive entry could name them as they are.
void noteUndecodable(const QString& path, const QByteArray& rel, LeftOut& leftOut)
{
    DIR* dir = ::opendir(local(path).constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (QFile::encodeName(QFile::decodeName(raw)) != raw)
            leftOut.add(rel.isEmpty() ? raw : rel + '/' + raw);
    }
    ::closedir(dir);
}

}  // namespace

bool writeArchive(const QString& folder, const QString& archivePath, QString& error, Progress* progress,
                  LeftOut* leftOut)
{
    QDir root(folder);
    if (!root.exists()) {
        error = QStringLiteral("数据文件夹不存在：%1").arg(folder);
        return false;
    }

    // Folders and regular files, by name, so the archive is the same for the
    // same folder. Symbolic links are not followed and not stored.
    QStringList dirs;
    QStringList files;
    if (leftOut)
        noteUndecodable(folder, QByteArray(), *leftOut);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        const QString rel = root.relativeFilePath(info.filePath());
        // A side file of a database is no part of the notebook (a restore
        // refuses it): a hot journal of its databases was rolled back before
        // (journals::settle). What a restore leaves out is not packed.
        if (journals::isSideFile(rel) || journals::isBesideDatabase(rel) ||
            journals::isLeftOut(info.isDir() ? rel + QLatin1Char('/') : rel))
            continue;
        // What no restore could take back is none of the program's own
        // files: it stays out, and the backup of the rest goes on.
        if (!isPackableName(local(info.isDir() ? rel + QLatin1Char('/') : rel))) {
            if (leftOut && parentPacked(rel))
                leftOut->add(local(rel));
            continue;
        }
        if (info.isDir() && leftOut)
            noteUndecodable(info.filePath(), local(rel), *leftOut);
        if (info.isDir())
            dirs << rel;
        else if (info.isFile())
            files << rel;
    }
    dirs.sort();
    files.sort();
    // The restore takes no archive without the notebook's database (the
    // database or its folder may be a link, which is not packed).
    if (!files.contains(QLatin1String(databaseEntry()))) {
        error = QStringLiteral("数据文件夹中没有数据库 %1").arg(QLatin1String(databaseEntry()));
        return false;
    }

    int code = 0;
    zip_t* za = zip_open(local(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        error = QStringLiteral("无法创建备份文件 %1：%2").arg(archivePath, openErrorText(code));
        return false;
    }
    Packing packing;
    packing.progress = progress;
    quint64 packed = 0;
    const auto addSize = [&](quint64 bytes) {
        packing.before.push_back(packed);
        packing.sizes.push_back(bytes);
        packed += bytes;
    };
    for (const QString& dir : dirs) {
        addSize(0);
        if (zip_dir_add(za, (dir + QLatin1Char('/')).toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0) {
            error = QStringLiteral("无法添加 %1：%2").arg(dir, zipErrorText(za));
            zip_discard(za);
            return false;
        }
    }
    for (const QString& file : files) {
        addSize(static_cast<quint64>(qMax<qint64>(0, QFileInfo(root.filePath(file)).size())));
        zip_source_t* source = zip_source_file(za, local(root.filePath(file)).constData(), 0, -1);
        if (!source) {
            error = QStringLiteral("无法读取 %1：%2").arg(file, zipErrorText(za));
            zip_discard(za);
            return false;
        }
        if (zip_file_add(za, file.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            error = QStringLiteral("无法添加 %1：%2").arg(file, zipErrorText(za));
            zip_discard(za);
            return false;
        }
    }
    if (progress) {
        progress->total.store(packed);
        zip_register_progress_callback_with_state(za, 0.001, onPacking, nullptr, &packing);
        zip_register_cancel_callback_with_state(za, onPackingCancel, nullptr, &packing);
    }
    // The files are read and the archive written here, into a temporary file
    // that replaces archivePath only when it is complete.
    if (zip_close(za) != 0) {
        if (progress && progress->cancelled.load()) {
            error = cancelledText();
            zip_discard(za);
            return false;
        }
        const int system = zip_error_code_system(zip_get_error(za));
        if (system == ENOSPC || system == EDQUOT)
            error = diskFullText(QFileInfo(archivePath).absolutePath());
        else
            error = QStringLiteral("无法写入备份文件 %1：%2").arg(archivePath, zipErrorText(za));
        zip_discard(za);
        return false;
    }
    return true;
}

bool isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;  // a drive letter
    if (name.contains(QChar(0)))
        return false;
    // One spelling for each name, as the backup writes it: no "." or ".."
    // and no empty part (a folder's own entry ends with one '/'), so every
    // check of a name sees the path the extraction writes to.
    const QStringList parts = name.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
        if (part.isEmpty() && !(i == parts.size() - 1 && i > 0))
            return false;
    }
    return true;
}

bool extractArchive(const QString& archivePath, const QString& target, QString& error, Progress* progress)
{
    int code = 0;
    zip_t* za = zip_open(local(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) {
        error =
            QStringLiteral("无法打开备份文件 %1：%2。请重新选择错题本的备份文件").arg(archivePath, openErrorText(code));
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(za, 0);
    QStringList names;
    std::vector<bool> taken;  // false: left out (journals::isLeftOut)
    bool hasDatabase = false;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!raw) {
            error = damaged(QStringLiteral("无法读取备份文件：%1").arg(zipErrorText(za)));
            zip_discard(za);
            return false;
        }
        const QString name = QString::fromUtf8(raw);
        if (!isSafeEntryName(name)) {
            error = QStringLiteral("备份文件中有不安全的路径：%1。请选择用本错题本做的备份文件").arg(name);
            zip_discard(za);
            return false;
        }
        if (journals::isSideFile(name)) {
            error = notNotebookText(QStringLiteral("其中有数据库的日志文件 %1").arg(name));
            zip_discard(za);
            return false;
        }
        if (journals::isBesideDatabase(name)) {
            error = notNotebookText(QStringLiteral("数据库旁有其他文件 %1").arg(name));
            zip_discard(za);
            return false;
        }
        if (isDatabase(name) && entryBytes(za, i) > kMaxDatabaseBytes) {
            error = damaged(tooLargeText(databaseTooLarge(name)));
            zip_discard(za);
            return false;
        }
        if (name == QLatin1String(databaseEntry()))
            hasDatabase = true;
        names << name;
        taken.push_back(!journals::isLeftOut(name));
    }
    if (!hasDatabase) {
        error = notNotebookText(QStringLiteral("其中没有数据库 %1").arg(QLatin1String(databaseEntry())));
        zip_discard(za);
        return false;
    }
    if (!hasRoom(za, taken, target, error)) {
        zip_discard(za);
        return false;
    }

    if (progress)
        progress->total.store(entryBytes(za, taken));
    quint64 done = 0;
    QDir dest(target);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (progress && progress->cancelled.load()) {
            error = cancelledText();
            zip_discard(za);
            return false;
        }
        const QString& name = names.at(static_cast<int>(i));
        if (!taken[static_cast<std::size_t>(i)])
            continue;
        if (name.endsWith(QLatin1Char('/'))) {
            if (!dest.mkpath(name)) {
                error = unwritable(QStringLiteral("无法创建文件夹 %1").arg(name));
                zip_discard(za);
                return false;
            }
            continue;
        }
        const QString path = dest.filePath(name);
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            error = unwritable(QStringLiteral("无法创建文件夹 %1").arg(QFileInfo(name).path()));
            zip_discard(za);
            return false;
        }
        if (!extractEntry(za, static_cast<zip_uint64_t>(i), name, path, QFileInfo(target).absolutePath(), error,
                          progress, done)) {
            zip_discard(za);
            return false;
        }
        done += entryBytes(za, i);
    }
    zip_discard(za);
    // The files were flushed one by one; their names are made lasting here,
    // before the folder can take the data folder's place.
    if (!syncFolders(target)) {
        error = unwritable(
            QStringLiteral("无法写入文件夹 %1：%2").arg(QFileInfo(target).absolutePath(), systemErrorText()));
        return false;
    }
    return true;
}

quint64 freeBytes(const QString& path)
{
    bool given = false;
    const quint64 stated = qEnvironmentVariable("LORVANE_BACKUP_FREE_BYTES").toULongLong(&given);
    if (given)
        return stated;
    struct statvfs fs;
    if (::statvfs(local(path).constData(), &fs) != 0)
        return ~quint64(0);  // unknown: the writes themselves will tell
    return static_cast<quint64>(fs.f_bavail) * static_cast<quint64>(fs.f_frsize);
}

QString notNotebookText(const QString& reason)
{
    return QStringLiteral("备份文件不是本错题本的备份，%1。请选择用本错题本做的备份文件").arg(reason);
}

QString chooseAnotherText()
{
    return QStringLiteral("请选择其他备份文件");
}

QString databaseTooLarge(const QString& name)
{
    return QStringLiteral("数据库 %1 过大（超过 %2 MB）").arg(name).arg(kMaxDatabaseBytes >> 20);
}

QString tooLargeText(const QString& reason)
{
    return QStringLiteral("%1，本错题本无法还原这个备份").arg(reason);
}

QString otherVersionText(int version)
{
    if (version < sqlite::kSchemaVersion)
        return QStringLiteral(
                   "这是旧版本错题本的备份（数据版本 %1），本版本的错题本无法使用。请选择用本版本的错题本做的备份文件")
            .arg(version);
    return QStringLiteral("这是新版本错题本的备份（数据版本 %1），请用新版本的错题本还原").arg(version);
}

QString diskFullText(const QString& folder, quint64 needed, quint64 free)
{
    if (needed == 0)
        return QStringLiteral("磁盘空间不足（%1）").arg(folder);
    const auto mb = [](quint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); };
    return QStringLiteral("磁盘空间不足：需要 %1 MB，%2 只剩 %3 MB").arg(mb(needed), folder, mb(free));
}

bool swapFolders(const QString& fresh, const QString& current, QString& oldFolder, QString& error)
{
    oldFolder.clear();
    const QByteArray freshPath = local(fresh);
    const QByteArray currentPath = local(current);

    // The fresh folder's files and names are on disk (extractArchive); the
    // renames below are made lasting in the folder that holds both.
    const QString parent = QFileInfo(current).absolutePath();
    if (!QFileInfo::exists(current)) {
        if (std::rename(freshPath.constData(), currentPath.constData()) != 0) {
            error = QStringLiteral("无法替换数据文件夹：%1").arg(systemErrorText());
            return false;
        }
        syncFolder(parent);
        return true;
    }

    // One atomic exchange where the file system offers it: at every moment
    // the data folder is either the old one or the new one.
    if (::renameat2(AT_FDCWD, freshPath.constData(), AT_FDCWD, currentPath.constData(), RENAME_EXCHANGE) == 0) {
        syncFolder(parent);
        oldFolder = fresh;
        return true;
    }

    // Else two renames; the old folder goes back if the second one fails.
    const QFileInfo info(current);
    const QString aside = QStringLiteral("%1/.%2.previous-%3")
                              .arg(info.absolutePath(), info.fileName())
                              .arg(QDateTime::currentMSecsSinceEpoch());
    if (std::rename(currentPath.constData(), local(aside).constData()) != 0) {
        error = QStringLiteral("无法替换数据文件夹：%1").arg(systemErrorText());
        return false;
    }
    if (std::rename(freshPath.constData(), currentPath.constData()) != 0) {
        error = QStringLiteral("无法替换数据文件夹：%1").arg(systemErrorText());
        // Should even the way back fail, the user must learn where the data is.
        if (std::rename(local(aside).constData(), currentPath.constData()) != 0)
            error += QStringLiteral("；原数据位于 %1").arg(aside);
        return false;
    }
    syncFolder(parent);
    oldFolder = aside;
    return true;
}

}  // namespace archive
