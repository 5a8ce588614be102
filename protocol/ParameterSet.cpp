/*
 * Merges incoming parameters over current ones through the parameter table, applying each row's
 * choice or number rules.
 */
#include "protocol/ParameterSet.h"

#include <algorithm>

TParameterSet ApplyControlRules(const TParameterSet& incoming, const TParameterSet& current)
{
    TParameterSet result = current;
    for (const TParameterInfo& info : ParameterTable) {
        const int32_t value = incoming.*info.Field;
        int32_t& target = result.*info.Field;
        if (info.Kind == TParameterKind::Choice) {
            // Example for Hall: -5 gives -1, and 3 is past Max 2, so current's value stays.
            if (value < 0)
                target = -1;
            else if (value <= info.Max)
                target = value;
        } else {
            target = std::clamp(value, info.Min, info.Max);
        }
    }
    return result;
}
