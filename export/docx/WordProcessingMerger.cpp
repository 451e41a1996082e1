/*
 * Hands each merger operation to its dfw_ function and right after it reads the dfw_ error flag;
 * when the flag is set, std::runtime_error is raised with dfw_getErrorWhat(). picturesLeftOut only
 * reads the count and never raises.
 */
#include "export/docx/WordProcessingMerger.h"

#include <stdexcept>

#include "export/docx/Dfw.h"

namespace {

// Reads the flag left by the call just made; the message text is copied into the exception.
void raiseOnError()
{
    if (dfw_getErrorFlag())
        throw std::runtime_error(dfw_getErrorWhat());
}

}  // namespace

WordProcessingMerger& WordProcessingMerger::getInstance()
{
    static WordProcessingMerger merger;
    return merger;
}

void WordProcessingMerger::setCodePage(const std::string& codePage)
{
    dfw_setCodePage(codePage.c_str());
    raiseOnError();
}

void WordProcessingMerger::load(const std::string& path)
{
    dfw_load(path.c_str());
    raiseOnError();
}

void WordProcessingMerger::setClipboardValue(const std::string& item, const std::string& field,
                                             const std::string& value)
{
    dfw_setClipboardValueByStr(item.c_str(), field.c_str(), value.c_str());
    raiseOnError();
}

void WordProcessingMerger::setClipboardValue(const std::string& item, const std::string& field, double value)
{
    dfw_setClipboardValueByDouble(item.c_str(), field.c_str(), value);
    raiseOnError();
}

void WordProcessingMerger::paste(const std::string& item)
{
    dfw_paste(item.c_str());
    raiseOnError();
}

void WordProcessingMerger::save(const std::string& path)
{
    dfw_save(path.c_str());
    raiseOnError();
}

int WordProcessingMerger::picturesLeftOut() const
{
    return dfw_getPicturesLeftOut();
}
