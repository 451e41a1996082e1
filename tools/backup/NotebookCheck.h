#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>

// Whether the databases of an unpacked archive are this notebook's, judged
// before the pupil is asked anything. A restore replaces the whole notebook,
// so an archive is one only when both its databases are in the program's
// own format and hold exactly the objects and the kind of values the program
// itself makes (core/DatabaseSchema.h):
// - each file's header as the program's files have it (its page size, a
//   rollback journal and no write-ahead log, no suggested cache size, UTF-8
//   text), read before SQLite opens the file, which it then does read-only
//   and immutable (no journal or log beside it is looked at; the unpacking
//   refuses any);
// - database/Lorvane.db (required): schema version 4 (the one version the
//   program makes and starts from; another version is answered as such,
//   otherVersion), the four tables as sqlite::createTables makes them, the
//   program's indexes or none of them (files made before the indexes),
//   nothing else; it passes PRAGMA integrity_check; no value is longer than
//   what any version of the program wrote or let in in its column (4 MiB,
//   valuebound::kMaxValueBytes, for the texts a pupil types; 1 KB for
//   numbers, dates and folder names), and all values together stay within
//   64 MB; every question's folder name (detail_path) is a plain name
//   (plainname::isPlainName) and no other question of its account names it,
//   compared as text; and the first account named sqlite::kLocalAccount has
//   the password the notebook's login gives;
// - database/phrase.db (when there; the notebook makes it when missing):
//   the same header, table phrase as the phrase store makes it, nothing
//   else, PRAGMA integrity_check and the bounds of the values (a phrase up
//   to the 1 MiB the store reads).
// The schema is compared first, so no statement of the file's own (a view,
// a trigger, a CHECK, a generated column, an index on an expression) runs in
// the later steps. Reasons name a question as the pupil finds it
// (core/QuestionName.h: its grade, term and subject from the file's own base
// data, and its 编号) and the table and column in the pupil's words, the
// form's for a question ("高三 上学期 物理 编号 12 的错题的备注过长（超过 4 MB）",
// "账户的联系方式过长（超过 4 MB）", "高三 上学期 数学 编号 3 的错题的文件夹名不是
// 一个普通的文件夹名"); where the pupil can mend the notebook itself (a
// question's text too long, its folder name damaged, two questions sharing a
// folder), the judgement says how, for a backup and for a restore of its
// archive.
//
// The backup judges the data folder it packs with the same judge, so that
// it never makes an archive its restore refuses without saying so.
//
// Every look into such a database runs in a child process, the backup
// program itself started as `backup --judge-database <kind> <file>
// <bound ms>`: the child's address space is bounded (kHeadroomBytes beyond
// what it has mapped at its start, and SQLite's heap within it), and it is
// killed at a time bound that grows with the file (boundMs). A child killed,
// crashed or out of memory is a refusal, with the reason said so; nothing of
// the file is looked at in this process.
namespace notebookcheck {

// The memory a judging child may take beyond its start.
constexpr quint64 kHeadroomBytes = quint64(256) << 20;

// The time bound of one child for a file of `bytes`: a base (20 s, or
// LORVANE_BACKUP_CHECK_MS when set: tests lower it) and one second more for
// every 16 MB, so that an honest large notebook passes on a busy machine.
int boundMs(quint64 bytes);

struct Judgement {
    bool fits = false;
    QString reason;         // why not, in the pupil's words; empty when stopped
    QString advice;         // what the pupil can change in the notebook so that
                            // it fits, a sentence without its full stop; empty
                            // when nothing
    QString restoreAdvice;  // the same for a restore of the notebook's archive:
                            // what the pupil can change in the notebook that
                            // made it, or choose instead
    int count = -1;         // the local account's questions, when it fits
    int otherVersion = 0;   // not 0: a notebook of this schema version, not 4
    bool tooLarge = false;  // refused by a bound of size (a value, all values):
                            // nothing about whose notebook it is
};

// Judges the databases of the unpacked archive (or the data folder) in
// folder, each in a child
// run from the backup program `program`. stop (polled) kills the child at
// once: fits false, reason empty.
Judgement judgeFolder(const QString& program, const QString& folder, const std::atomic<bool>& stop);

// The local account's questions in the database at path (the notebook's
// present one, opened read-only: not a byte changes), counted in a child
// under the same bounds; -1 when they cannot be read.
int countQuestions(const QString& program, const QString& path, const std::atomic<bool>& stop);

// The child's side: the "--judge-database" mode of the backup program's
// main(). When argv asks for it, bounds this process, judges, writes the
// answer to standard output and returns true with the exit code; else
// returns false and does nothing. Call it before any thread is started.
bool runJudgeMode(int argc, char** argv, int& exitCode);

}  // namespace notebookcheck
