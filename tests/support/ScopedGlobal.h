#pragma once
// Sets a global (CrmCore and the like) for the life of the scope and puts the
// previous value back afterwards, also when a test fails half-way.

#include <type_traits>

namespace borvik::test {

template <class T>
class ScopedGlobal {
public:
    ScopedGlobal(T& global, std::type_identity_t<T> value) : FGlobal(global), FPrevious(global)
    {
        FGlobal = value;
    }
    ~ScopedGlobal() { FGlobal = FPrevious; }
    ScopedGlobal(const ScopedGlobal&) = delete;
    ScopedGlobal& operator=(const ScopedGlobal&) = delete;

private:
    T& FGlobal;
    T FPrevious;
};

} // namespace borvik::test
