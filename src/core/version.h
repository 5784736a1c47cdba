/*
 * Gives the version as three compile-time integers, here 1.0.0.
 */
#pragma once
namespace morv {
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 0;
constexpr int kVersionRevision = 0;
}  // namespace morv
