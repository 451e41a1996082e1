#include "core/ShownText.h"

#include <algorithm>

#include "core/Format.h"

namespace shown {

QString head(const std::string& utf8, int max)
{
    max = std::max(max, 0);
    // A character takes at most four bytes: the bytes read hold max + 1
    // whole characters before any sequence the bound cuts through.
    const std::size_t bytes = std::min(utf8.size(), static_cast<std::size_t>(max + 1) * 4);
    const QString decoded = QString::fromUtf8(utf8.data(), static_cast<int>(bytes));
    // Characters, as cutForShow counts them: a surrogate pair is one.
    int units = 0;
    for (int chars = 0; chars < max && units < decoded.size(); ++chars)
        units += decoded.at(units).isHighSurrogate() && units + 1 < decoded.size() ? 2 : 1;
    return decoded.left(units);
}

QString text(const std::string& utf8, int max)
{
    max = std::max(max, 0);
    return cutForShow(head(utf8, max + 1), max);
}

std::string utf8(const std::string& value, int max)
{
    return text(value, max).toStdString();
}

std::string sqlHead(const char* column)
{
    return format("substr({0},1,{1})", column, kChars + 1);
}

std::string sqlLonger(const char* column)
{
    return format("length({0}) > {1}", column, kChars + 1);
}

}  // namespace shown
