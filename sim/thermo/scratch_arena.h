// Working arrays of the fugacity flashes, carved from one buffer per thread that is allocated once, so that a flash
// allocates nothing. Arenas nest: each gives back what it took when it goes out of scope.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <span>
#include <vector>

#include "thermo/model.h"

namespace kolven::thermo {

class ScratchArena {
  public:
    // Enough for the stability test and the split of the largest mixture at the same time.
    static constexpr std::size_t capacity = 48 * max_components + 8 * max_components * max_components;

    // The thread's buffer and its top are looked up once, here: each look-up of a thread-local object can be a call.
    ScratchArena() : top_(top()), data_(buffer().data()), start_(top_) {}
    ~ScratchArena() { top_ = start_; }
    ScratchArena(const ScratchArena &) = delete;
    ScratchArena &operator=(const ScratchArena &) = delete;

    // The next n values, zeroed.
    std::span<double> take(std::size_t n) {
        std::span<double> s = take_unset(n);
        for (double &v : s) v = 0.0;
        return s;
    }

    // The next n values as they are, for an array that is written whole before it is read (the n x n matrices,
    // whose zeroing would cost more than a fugacity evaluation at 30 components).
    std::span<double> take_unset(std::size_t n) {
        if (top_ + n > capacity) std::abort();  // only a mixture beyond max_components can get here
        std::span<double> s(data_ + top_, n);
        top_ += n;
        return s;
    }

  private:
    static std::vector<double> &buffer() {
        thread_local std::vector<double> storage(capacity);
        return storage;
    }
    static std::size_t &top() {
        thread_local std::size_t used = 0;
        return used;
    }
    std::size_t &top_;
    double *data_;
    std::size_t start_;
};

}  // namespace kolven::thermo
