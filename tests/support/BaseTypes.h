#pragma once

#include <gtest/gtest.h>

#include "core/AppContext.h"

namespace basetypes {

// The id of the base-data type `name` of `group` (1 grades, 2 terms, ...)
// as the program has read them; a test failure, and 0, where there is none.
inline int id(int group, const char* name)
{
    for (const auto& [typeId, type] : AppContext::instance()->types)
        if (type.group == group && type.name == name)
            return typeId;
    ADD_FAILURE() << "no type " << name;
    return 0;
}

}  // namespace basetypes
