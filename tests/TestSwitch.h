#pragma once

#include <utility>

namespace vexa::testing
{

// Sets one of the switches the code under test keeps for its tests (a static threshold) for the guard's scope, and
// puts the value before back at its end, also when an assertion leaves the test early.
template<typename T>
class TSwitchGuard final
{
public:
    TSwitchGuard(T& aSwitch, T aValue)
        : fSwitch(aSwitch)
        , fSaved(std::exchange(aSwitch, std::move(aValue)))
    {
    }
    ~TSwitchGuard() { fSwitch = std::move(fSaved); }
    TSwitchGuard(const TSwitchGuard&) = delete;
    TSwitchGuard& operator=(const TSwitchGuard&) = delete;

private:
    T& fSwitch;
    T fSaved;
};

} // namespace vexa::testing
