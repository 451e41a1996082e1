#pragma once

#include <QString>
#include <QStringList>

#include "core/Records.h"

// What the pupil is told when a question's files could not all be saved:
// which question (as the pupil knows it), which of its files, and why, in
// the pupil's words; never a path of the data folder nor a system's English.
// The wizard and the viewer both speak through these.
namespace savetext {

// Why a write failed, from its errno: "磁盘空间不足" (ENOSPC, EDQUOT),
// "文件夹不可写" (EACCES, EROFS, EPERM), otherwise "无法写入文件" (0 too:
// a failure without a system's reason, such as a picture not encoded).
QString reason(int error);

// The question: "第N题" for a numbered one; else "考点为“…”的题" (the 考点
// cut for showing to 20 characters); else "这道题".
QString question(const _detail_t& detail);

// A file of the question folder by what it holds: "题目图片", "错解图片",
// "答案与解析"; "文件" for any other name.
QString part(const QString& fileName);

// Nothing of the save was put in place:
// "保存第3题的答案与解析失败：磁盘空间不足。本次修改没有保存。"
QString notSaved(const _detail_t& detail, const QString& fileName, int error);

// The files `saved` (names) were put in place, the rest of the save was not:
// "第3题的答案与解析已保存，其余修改没有保存：磁盘空间不足。"
QString partlySaved(const _detail_t& detail, const QStringList& saved, int error);
// The same with the reason in words (the database's refusal of the rest).
QString partlySaved(const _detail_t& detail, const QStringList& saved, const QString& why);

}  // namespace savetext
