// Exact signs of products of large integers, and the error-bounded doubles
// that decide them where they can.
#include <gtest/gtest.h>

#include "toolpath/exact_sign.h"

namespace morv {
namespace {

TEST(ExactSign, BigIntegersAddSubtractAndMultiplyExactly) {
    const BigInt big(~UInt128(0), false);  // 2^128 - 1
    const BigInt one(1);
    // (2^128 - 1)(2^128 + 1) = 2^256 - 1, and (2^128)^2 is one more.
    const BigInt product = big * (big + one + one);
    const BigInt square = (big + one) * (big + one);
    EXPECT_EQ((square - product).Sign(), 1);
    EXPECT_EQ((square - product - one).Sign(), 0);
    EXPECT_EQ((product - square).Sign(), -1);
    EXPECT_EQ((-product + square - one).Sign(), 0);
    EXPECT_DOUBLE_EQ(product.ToDouble(), std::ldexp(1.0, 256));
    // Decimals at a common scale: 1.5 and 0.000000000000000000000000001.
    const BigInt a = BigInt::ScaledInteger(Decimal::Parse("1.5"), 27);
    const BigInt b = BigInt::ScaledInteger(Decimal::Parse("-0.000000000000000000000000001"), 27);
    EXPECT_DOUBLE_EQ(a.ToDouble(), 1.5e27);
    EXPECT_EQ(b.Sign(), -1);
    EXPECT_EQ((a + b * BigInt(int64_t{1500000000000000000}) * BigInt(int64_t{1000000000})).Sign(), 0);
}

// x^2 - y z for x = 1e7 + 1, y = 1e7, z = 1e7 + 2 is 1: doubles with error
// bounds tell its sign while the products are exact, not once x may be off
// by 1e-7; the integers can.
TEST(ExactSign, ApproxTellsWhereItCanAndOnlyThere) {
    const Approx x(1e7 + 1), y(1e7), z(1e7 + 2);
    EXPECT_EQ(SignOf(x * x - y * z), 1);
    const Approx rounded(1e7 + 1, 1e-7);
    EXPECT_EQ(SignOf(rounded * rounded - y * z), kUnknownSign);
    EXPECT_EQ(SignOf(rounded * rounded + y * z), 1);
    EXPECT_EQ(SignOf(BigInt(10000001) * BigInt(10000001) - BigInt(10000000) * BigInt(10000002)), 1);
    // p + s q sqrt(d): 3 - sqrt(9) is 0, 3 - sqrt(8) positive, 3 - sqrt(10)
    // negative.
    for (const auto& [d, sign] : {std::pair{9, 0}, std::pair{8, 1}, std::pair{10, -1}})
        EXPECT_EQ(SignWithRoot(BigInt(3), BigInt(1), -1, BigInt(d)), sign) << d;
}

}  // namespace
}  // namespace morv
