/*
 * Writes single ini values, takes one-shot first-run bits and picks a folder where file choosers
 * start.
 */
#include "core/Settings.h"

#include "core/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>

void setIniVariant(const QString& key, const QVariant& value)
{
    QSettings settings(QString::fromLatin1(settingsFileName()), QSettings::IniFormat);
    settings.setValue(key, value);
    // sync() writes to disk at once, so a QSettings opened later on the same file sees the value.
    settings.sync();
}

bool takeFirstRunBit(int bit)
{
    const int value = getIniValue(ini::kFirstRun);
    // Example: with first_run 5 and bit 4, the bit is set, so 1 is written back and true returned;
    // a second call then returns false.
    if ((value & bit) == 0)
        return false;
    setIniValue(ini::kFirstRun, value & ~bit);
    return true;
}

namespace ini {

QString exportStartFolder(const QString& settingsFile)
{
    const QSettings settings(settingsFile, QSettings::IniFormat);
    const QString chosen = settings.value(kExportTopicPath.key()).toString();
    for (const QString& folder : {chosen, documentsFolder()})
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    return QDir::homePath();
}

}  // namespace ini
