#pragma once

#include <QString>

// SQLite's side files of a database: its rollback journal ("-journal"), its
// write-ahead log ("-wal") and shared-memory index ("-shm"). A hot journal
// beside a database is rolled back by whoever opens the database, and may
// name a further file (a super-journal) that SQLite then deletes, wherever
// it lies. So a side file is never part of a notebook at rest: the backup
// settles the notebook's databases before packing and leaves side files out,
// and a restore refuses an archive that holds one.
namespace journals {

// Whether any component of name (a relative entry name, "/" separated, a
// folder's with a trailing "/") is named as a side file of a database: a
// folder so named beside a database ("database/Lorvane.db-journal/x") keeps
// SQLite from opening the database as much as a file would.
bool isSideFile(const QString& name);

// Whether the entry name is one SQLite may take for a side file of
// database/Lorvane.db or database/phrase.db: a file or folder in database/
// named as a database followed by "-" (SQLite names its journals, logs and
// super-journals so, "phrase.db-mj4F2A01B7"). The databases' own entries are
// not.
bool isBesideDatabase(const QString& name);

// Whether a file or folder at name (relative to the data folder) is no part
// of a notebook and is left out of a backup and out of a restore, neither
// packed nor unpacked nor a reason to refuse: in database/, anything but the
// two databases and their side files (a pupil's copy "Lorvane.db.bak", an
// editor's "Lorvane.db~", a folder), and anywhere a part file that a save
// cut short left behind (".<name>.XXXXXX.part", see platform/PartFile.h).
// Side files are not left out: a backup never packs them and a restore
// refuses them (isSideFile, isBesideDatabase).
bool isLeftOut(const QString& name);

// The notebook's databases in dataFolder (database/Lorvane.db and
// database/phrase.db, where there): one that has a side file beside it is
// opened and read once, so that SQLite completes what a crash left (a hot
// journal rolled back, a write-ahead log checkpointed) as the notebook would
// at its next start; afterwards no hot journal lies beside it. False with a
// text for the pupil when that fails: such a database cannot be packed
// whole.
bool settle(const QString& dataFolder, QString& error);

}  // namespace journals
