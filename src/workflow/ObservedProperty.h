#pragma once

#include <functional>
#include <utility>

namespace bastovin {

// Stores `value` in `field` and emits `changed` on `owner`, only when the value differs from
// the one held (by `same`, plain equality unless given). The rule of every observed property:
// assigning an equal value is silent. Returns whether it changed.
template <typename Owner, typename T, typename U, typename... SignalArgs,
    typename Same = std::equal_to<>>
bool setObserved(Owner* owner, T& field, U&& value, void (Owner::*changed)(SignalArgs...), Same same = {})
{
    if (same(field, value))
        return false;
    field = std::forward<U>(value);
    if constexpr (sizeof...(SignalArgs) == 0)
        (owner->*changed)();
    else
        (owner->*changed)(field);
    return true;
}

} // namespace bastovin
