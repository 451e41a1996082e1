/*
 * Builds question folder and file paths from names taken from a row, only after
 * plainname::isPlainName accepts each one, copies a question's folder, makes new folder names and
 * reads answer files within kMaxAnswerBytes. The int overloads turn the id into decimal text and
 * go through the string overloads, so every path passes the same checks. readAnswer's result
 * decides whether answerText is given bytes or whether one of the message texts is shown instead.
 */
#include "core/QuestionFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QUuid>

#include "core/AnswerCharset.h"
#include "core/PlainName.h"

namespace questionfolder {

std::optional<QString> folder(const std::string& user, const std::string& detailPath)
{
    if (!plainname::isPlainName(user) || !plainname::isPlainName(detailPath))
        return std::nullopt;
    return QStringLiteral("item/") + QString::fromStdString(user) + QLatin1Char('/') +
           QString::fromStdString(detailPath);
}

std::optional<QString> folder(int userId, const std::string& detailPath)
{
    return folder(std::to_string(userId), detailPath);
}

std::optional<QString> file(const std::string& user, const std::string& detailPath, const char* name)
{
    const std::optional<QString> parent = folder(user, detailPath);
    // A null name is tested first, since a std::string cannot be built from a null pointer.
    if (!parent || name == nullptr || !plainname::isPlainName(name))
        return std::nullopt;
    return *parent + QLatin1Char('/') + QString::fromUtf8(name);
}

std::optional<QString> file(int userId, const std::string& detailPath, const char* name)
{
    return file(std::to_string(userId), detailPath, name);
}

QString damagedText()
{
    return QStringLiteral("这道题目的文件夹名称已损坏，未读取或保存它的文件");
}

bool copyFiles(const QString& from, const QString& to)
{
    const QDir source(from);
    // mkdir fails when `to` already exists, which is what keeps an existing folder, or `from`
    // itself, unchanged.
    if (!source.exists() || !QDir().mkdir(to))
        return false;
    const QDir target(to);
    bool copied = true;
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        const QString name = entry.fileName();
        // Links are skipped twice, by the entry filter and by isSymLink; names that are not plain
        // are skipped rather than counted as a failure.
        if (!entry.isFile() || entry.isSymLink() || !plainname::isPlainName(name.toUtf8().toStdString()))
            continue;
        // QFile::copy never replaces an existing file.
        if (!QFile::copy(entry.filePath(), target.filePath(name)))
            copied = false;
    }
    return copied;
}

QString newName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

AnswerRead readAnswer(const QString& path, QByteArray& bytes)
{
    bytes.clear();
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return QFileInfo::exists(path) ? AnswerRead::Failed : AnswerRead::Missing;
    if (file.size() > kMaxAnswerBytes)
        return AnswerRead::TooLarge;
    if (!file.open(QIODevice::ReadOnly))
        return AnswerRead::Failed;
    // The size may change between the look and the read: the read itself is
    // bounded too.
    QByteArray read = file.read(kMaxAnswerBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return AnswerRead::Failed;
    if (read.size() > kMaxAnswerBytes)
        return AnswerRead::TooLarge;
    bytes = std::move(read);
    return AnswerRead::Read;
}

QString answerText(const QByteArray& bytes)
{
    return answercharset::decode(bytes);
}

QString answerTooLargeText()
{
    return QStringLiteral("这道题目的答案文件过大，可能已损坏，未读取");
}

QString answerTooLongText(qint64 bytes)
{
    // In tenths of a MB (MiB), rounded up: an answer over the bound never
    // shows as the bound.
    constexpr qint64 kTenth = 1024 * 1024 / 10;
    // kTenth is 104857, so 16777217 bytes give (16777217 + 104856) / 104857 = 161 tenths, shown as
    // "16.1 MB" against the 16 MB bound.
    const qint64 tenths = (bytes + kTenth - 1) / kTenth;
    return QStringLiteral("答案内容有 %1.%2 MB，超过了最多 %3 MB 的限制，未能保存。请删去一部分后再保存。")
        .arg(tenths / 10)
        .arg(tenths % 10)
        .arg(kMaxAnswerBytes / (1024 * 1024));
}

}  // namespace questionfolder
