#include "core/PlainName.h"

#include <QString>

namespace plainname {

bool isPlainName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == "..")
        return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return false;
    }
    // Valid UTF-8 only: a name that does not survive the round trip through
    // QString would be written to the disk as something else than it reads.
    return QString::fromUtf8(name.data(), static_cast<int>(name.size())).toUtf8() ==
           QByteArray(name.data(), static_cast<int>(name.size()));
}

}  // namespace plainname
