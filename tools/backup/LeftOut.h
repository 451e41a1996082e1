#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The names in a data folder that a backup does not pack, judged and shown:
// files and folders put there by hand or by another program under names the
// program never makes.
namespace archive {

// The files and folders of a data folder that a backup did not pack
// because no restore could take them back (see writeArchive): the first
// kNamed of their names in the order of their bytes (relative to the data
// folder, as the file system spells them) and their count.
struct LeftOut {
    static constexpr int kNamed = 10;
    // The width of one name shown (shownName): as many columns, the width
    // of a Latin letter each, fit one line of the message box (560 pixels)
    // in the fonts the program shows Chinese text in, so a name shown stays
    // whole on its line.
    static constexpr int kNameColumns = 48;

    QList<QByteArray> names;
    int count = 0;

    void add(const QByteArray& name);
    // "以下文件没有放进备份：\n<name>\n…\n它们不是错题本的文件，…": each name
    // on a line of its own (shownName, cut to kNameColumns), "…… 等 N 个"
    // after the tenth, and why they were left out; empty when none was.
    QString text() const;
};

// A name of the file system as the pupil can read it: its text where it is
// UTF-8, each byte that is not as "\xNN", a control character as "\xNN"
// (below U+0080) or "\uNNNN", and a character that changes the look of
// others without one of its own (a direction mark, a joiner standing alone)
// as "\uNNNN". A Chinese character takes two columns, an escape one for
// each of its characters, any other character one; a name wider than
// `columns` keeps its start and its end (two thirds of the width: the
// file's own name), each of whole characters and escapes, with "…" between
// them. Takes time in proportion to the name's length (a path of the file
// system, a few KB at most).
QString shownName(const QByteArray& name, int columns);

// Whether a backup packs the file or folder `name`, its path relative to
// the data folder as the file system spells it (a folder's ending in '/'):
// the one judge of names for a backup. A name is packed when the restore
// takes it back as it is on the disk and the zip library stores it: it is
// UTF-8, the restore's rule takes it (isSafeEntryName), it holds no control
// character but tab, line feed and carriage return (libzip refuses a name
// of UTF-8 holding any other), and it fits an archive's entry (65,535
// bytes). What it refuses the backup leaves out and names (LeftOut).
bool isPackableName(const QByteArray& name);

}  // namespace archive
