#pragma once
// Inputs that grow. libFuzzer's own mutations change an input a few bytes at
// a time, so after minutes its inputs are still short, and a cost that rises
// with the square of the input's length never shows. A target that includes
// this header mutates now and then by repeating a stretch of its input (a
// block of commands, a table entry, a line) many times over, up to the
// longest input allowed; a slow path then shows as a timeout. Every other
// mutation is libFuzzer's own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace morv::fuzz {

inline size_t RepeatAStretch(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    std::minstd_rand rng(seed);
    if (size == 0 || size >= maxSize || rng() % 8 != 0) return LLVMFuzzerMutate(data, size, maxSize);
    const size_t start = rng() % size;
    const size_t len = 1 + rng() % std::min<size_t>(size - start, 256);
    const size_t fit = (maxSize - size) / len;
    if (fit == 0) return LLVMFuzzerMutate(data, size, maxSize);
    // Mostly many copies, sometimes a few.
    const size_t times = rng() % 2 ? fit : 1 + rng() % std::min<size_t>(fit, 16);
    const size_t end = start + len;
    std::memmove(data + end + times * len, data + end, size - end);
    for (size_t k = 0; k < times; ++k) std::memcpy(data + end + k * len, data + start, len);
    return size + times * len;
}

}  // namespace morv::fuzz

// The target's mutator.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return morv::fuzz::RepeatAStretch(data, size, maxSize, seed);
}
