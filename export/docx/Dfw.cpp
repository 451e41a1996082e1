/*
 * A flat interface over one process-wide TemplateMerger. Each working dfw_ call goes through run,
 * which clears the shared failure flag and reason, calls the merger, and turns a false return or
 * any exception into the flag plus a reason. The getters only read that shared state and clear
 * nothing.
 */
#include "export/docx/Dfw.h"

#include <QString>

#include <exception>
#include <string>

#include "export/docx/TemplateMerger.h"

namespace {

struct State {
    docx::TemplateMerger merger;
    bool failed = false;
    std::string what;
};

State& state()
{
    // Built on first use and shared by every call, so the document that dfw_load starts is the one
    // later calls fill and save.
    static State s;
    return s;
}

std::string text(const char* s)
{
    // Null pointers become empty strings, so no call dereferences a null argument.
    return s ? std::string(s) : std::string();
}

// Runs one call: clears the flag, runs op, and records a failure; nothing
// escapes.
template <typename Op>
void run(Op op)
{
    State& s = state();
    s.failed = false;
    s.what.clear();
    std::string err;
    bool ok = false;
    try {
        ok = op(s.merger, err);
    } catch (const std::exception& e) {
        err = e.what();
    } catch (...) {
        err = "未知错误";
    }
    if (!ok) {
        s.failed = true;
        // A failure that gave no text still gets a reason, so the text is never empty while the
        // flag is set.
        s.what = err.empty() ? std::string("未知错误") : err;
    }
}

}  // namespace

void dfw_setCodePage(const char* codePage)
{
    run([&](docx::TemplateMerger& m, std::string& err) { return m.setCodePage(text(codePage), err); });
}

void dfw_load(const char* path)
{
    run([&](docx::TemplateMerger& m, std::string& err) {
        return m.load(QString::fromLocal8Bit(path ? path : ""), err);
    });
}

void dfw_setClipboardValueByStr(const char* item, const char* field, const char* value)
{
    run([&](docx::TemplateMerger& m, std::string& err) {
        return m.setText(text(item), text(field), text(value), err);
    });
}

void dfw_setClipboardValueByDouble(const char* item, const char* field, double value)
{
    run([&](docx::TemplateMerger& m, std::string& err) { return m.setNumber(text(item), text(field), value, err); });
}

void dfw_paste(const char* item)
{
    run([&](docx::TemplateMerger& m, std::string& err) { return m.paste(text(item), err); });
}

void dfw_save(const char* path)
{
    run([&](docx::TemplateMerger& m, std::string& err) {
        return m.save(QString::fromLocal8Bit(path ? path : ""), err);
    });
}

int dfw_getPicturesLeftOut()
{
    return state().merger.picturesLeftOut();
}

bool dfw_getErrorFlag()
{
    return state().failed;
}

const char* dfw_getErrorWhat()
{
    // Points into the shared string and stays valid only until the next call clears or replaces
    // it.
    return state().what.c_str();
}
