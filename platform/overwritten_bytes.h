// A byte buffer whose growth leaves the new bytes as they come: for buffers
// a reader or a loader writes over whole before anyone looks at them, where
// a zero-fill first would be work thrown away.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace hs {

template <class T>
struct OverwrittenAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = OverwrittenAllocator<U>;
    };
    OverwrittenAllocator() = default;
    template <class U>
    OverwrittenAllocator(const OverwrittenAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using OverwrittenBytes = std::vector<uint8_t, OverwrittenAllocator<uint8_t>>;

}  // namespace hs
