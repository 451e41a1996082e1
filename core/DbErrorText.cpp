/*
 * Maps SQLite result codes to Chinese texts for the pupil. cause() holds the common cases;
 * notSaved() and describe() add cases of their own on top of it. When no case matches, they fall
 * back to a text that shows the numeric code.
 */
#include "core/DbErrorText.h"

namespace dberror {

std::string cause(int code)
{
    // Masking with 0xff turns an extended code into its primary one. Example: SQLITE_IOERR_READ
    // (266) & 0xff = 10, which is SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "数据库正被其他程序使用，请稍后再试";
    case SQLITE_READONLY: return "数据库是只读的，无法保存修改";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "数据库文件已损坏";
    case SQLITE_FULL: return "磁盘已满，无法保存修改";
    case SQLITE_CANTOPEN: return "无法打开数据库文件";
    case SQLITE_IOERR: return "读写数据库文件时出错";
    case SQLITE_PERM:
    case SQLITE_AUTH: return "没有访问数据库文件的权限";
    case SQLITE_NOMEM: return "内存不足";
    default: return std::string();
    }
}

std::string notSaved(int code)
{
    std::string why;
    switch (code & 0xff) {
    case SQLITE_READONLY: why = "数据库是只读的"; break;
    case SQLITE_FULL: why = "磁盘已满"; break;
    case SQLITE_TOOBIG: why = "内容超出了数据库能保存的长度"; break;
    case SQLITE_CONSTRAINT: why = "内容不符合数据库的要求"; break;
    default: why = cause(code); break;
    }
    if (why.empty())
        why = "数据库出错（代码 " + std::to_string(code) + "）";
    return "本次修改没有保存：" + why;
}

std::string describe(int code, const std::string& sqliteText)
{
    // A text that begins with a character beyond ASCII is the program's own
    // Chinese (described already); SQLite's own texts are English.
    if (!sqliteText.empty() && static_cast<unsigned char>(sqliteText[0]) >= 0x80)
        return sqliteText;
    std::string chinese = cause(code);
    // For SQLITE_TOOBIG, describe() speaks of reading, while notSaved() speaks of saving.
    if (chinese.empty() && (code & 0xff) == SQLITE_TOOBIG)
        chinese = "内容超出了数据库能读取的长度";
    if (chinese.empty())
        chinese = "数据库出错（代码 " + std::to_string(code) + "）";
    return chinese;
}

std::string ofConnection(sqlite3* db)
{
    if (!db)
        return cause(SQLITE_CANTOPEN);
    return describe(sqlite3_extended_errcode(db), std::string());
}

}  // namespace dberror
