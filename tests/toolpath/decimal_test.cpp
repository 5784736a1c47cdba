#include "toolpath/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>

#include "core/tracer.h"

using namespace morv;

namespace {

Decimal D(const char* s) { return Decimal::Parse(s); }

int ErrorNumber(const std::function<void()>& f) {
    try {
        f();
    } catch (const MorvError& e) {
        return e.Number();
    }
    return 0;
}

}  // namespace

TEST(Decimal, PinnedResults) {
    EXPECT_EQ((D("1") / D("3")).ToString(), "0.3333333333333333333333333333");
    EXPECT_EQ((D("10") / D("3")).ToString(), "3.3333333333333333333333333333");
    EXPECT_EQ((D("80") / D("3")).ToString(), "26.666666666666666666666666667");
    EXPECT_EQ((Decimal(1) / 4).ToString(), "0.25");
    EXPECT_EQ((D("10.0") / 2).ToString(), "5.0");
    EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
    EXPECT_EQ((D("0.10") * D("0.2")).ToString(), "0.020");
    EXPECT_EQ(ErrorNumber([] { (void)(D("79228162514264337593543950335") + 1); }), err::Overflow);
    EXPECT_EQ(ErrorNumber([] { (void)(D("-79228162514264337593543950335") - 1); }), err::Overflow);
    EXPECT_EQ(D("0.0000000000000000000000000001") / 10, 0);
    EXPECT_EQ(Round(D("2.5"), 0).ToString(), "2");
    EXPECT_EQ(Round(D("3.5"), 0).ToString(), "4");
    EXPECT_EQ(Round(D("-2.5"), 0).ToString(), "-2");
    EXPECT_EQ(Round(D("1.23456"), 3).ToString(), "1.235");
    EXPECT_EQ(Round(D("1.2"), 5).ToString(), "1.2");
    EXPECT_EQ(Decimal(57.29577951308238).ToString(), "57.2957795130824");
    EXPECT_EQ(Decimal(0.1).ToString(), "0.1");
    EXPECT_EQ(Decimal(0.1).ToDouble(), 0.1);
    EXPECT_EQ(ErrorNumber([] { (void)(Decimal(1) / Decimal()); }), err::DivisionByZero);
    EXPECT_EQ(ErrorNumber([] { (void)Round(Decimal(1), -1); }), err::InvalidArgument);
}

TEST(Decimal, ComparesByValue) {
    EXPECT_EQ(D("0.30"), D("0.3"));
    EXPECT_FALSE(D("0.30").Identical(D("0.3")));
    EXPECT_LT(D("-0.5"), D("-0.25"));
    EXPECT_GT(D("79228162514264337593543950335"), D("7.9228162514264337593543950335"));
    EXPECT_LT(D("0.0000000000000000000000000001"), D("0.0000000000000000000000000002"));
    EXPECT_EQ(-Decimal(), Decimal());
    EXPECT_EQ((-Decimal()).Sign(), 0);
    EXPECT_EQ(Sgn(D("-0.0001")), -1);
    EXPECT_EQ(Abs(D("-2.50")).ToString(), "2.50");
}

TEST(Decimal, MixingFollowsTheSlotRule) {
    static_assert(std::is_same_v<decltype(Decimal(1) + 0.5), Decimal>);
    static_assert(std::is_same_v<decltype(0.5 * Decimal(1)), Decimal>);
    static_assert(std::is_same_v<decltype(0.5 + 0.25), double>);
    static_assert(std::is_same_v<decltype(Sqrt(Decimal(2))), double>);
    // The double meets the Decimal as its 15-digit value: exact sums.
    EXPECT_EQ(Decimal(0.1) + 0.2, D("0.3"));
    EXPECT_NE(0.1 + 0.2, 0.3);
    EXPECT_EQ(D("0.3") - 0.1, D("0.2"));
    EXPECT_TRUE(D("0.1") == 0.1);
    EXPECT_TRUE(D("57.2957795130824") == 57.29577951308238);
    EXPECT_EQ(Decimal(-360) + D("0.5"), D("-359.5"));
    // A root or arctangent kept as a Decimal is the 15-digit value.
    Decimal r = Sqrt(Decimal(2));
    EXPECT_EQ(r.ToString(), "1.4142135623731");
    Decimal a = Atan(Decimal(1));
    EXPECT_EQ(a.ToString(), "0.785398163397448");
    EXPECT_EQ(Pow(D("1.5"), 2), 2.25);
    EXPECT_EQ(ErrorNumber([] { (void)Sqrt(Decimal(-1)); }), err::InvalidArgument);

    NumSlot dbl = 0.1, dec = Decimal(0.1);
    EXPECT_FALSE((dbl + 0.2).IsDecimal());
    EXPECT_TRUE((dbl + dec).IsDecimal());
    EXPECT_FALSE(dbl + 0.2 == NumSlot(0.3));
    EXPECT_TRUE(dec + 0.2 == NumSlot(0.3));
    EXPECT_TRUE(NumSlot() == NumSlot(Decimal()));
    EXPECT_LT(NumSlot(359.9999999999999), NumSlot(360.0));  // two doubles
    EXPECT_EQ(NumSlot(359.9999999999999), NumSlot(Decimal(360)));
}

TEST(Decimal, ConversionEdges) {
    EXPECT_EQ(Decimal(int64_t{-9223372036854775807} - 1).ToString(), "-9223372036854775808");
    EXPECT_EQ(Decimal(1e-29).Sign(), 0);
    EXPECT_EQ(Decimal(-0.0).Sign(), 0);
    // Whole numbers and the trailing zeros of 15 digits: the shortest scale.
    for (const auto& [v, text] : std::initializer_list<std::pair<double, const char*>>{
             {20.0, "20"}, {-3.0, "-3"}, {281474976710656.0, "281474976710656"}, {562949953421312.0, "562949953421312"},
             {999999999999999.5, "1000000000000000"}, {12.5, "12.5"}, {-0.00012, "-0.00012"},
             {0.1234567890123456, "0.123456789012346"}, {1e-28, "0.0000000000000000000000000001"},
             // The ends of the common range 1e-13 to 1e14.
             {99999999999999.98, "100000000000000"}, {12345678901234.56, "12345678901234.6"},
             {1.2345678901234566e-13, "0.000000000000123456789012346"}, {9.999999999999999e-14, "0.0000000000001"},
             {8.5e-14, "0.000000000000085"},
             // Just below a power of ten, a whole number and the ends of the
             // range made from one product (2^-26 to 2^47).
             {9.999999999999998, "10"}, {0.0009999999999999998, "0.001"}, {1234567.0, "1234567"},
             {140737488355327.0, "140737488355327"}, {1.5e-8, "0.000000015"}})
        EXPECT_EQ(Decimal(v).ToString(), text) << v;
    EXPECT_EQ(ErrorNumber([] { Decimal x(std::nan("")); }), err::Overflow);
    EXPECT_EQ(ErrorNumber([] { Decimal x(1e29); }), err::Overflow);
    EXPECT_EQ(Decimal::FromParts(Decimal::kCoefficientLimit - 1, 28, true).ToDouble(), -7.9228162514264335);
    EXPECT_EQ(ErrorNumber([] { (void)Decimal::FromParts(Decimal::kCoefficientLimit, 0, false); }), err::Overflow);
    EXPECT_FALSE(Decimal::TryParse("").has_value());
    EXPECT_FALSE(Decimal::TryParse("-.").has_value());
    EXPECT_FALSE(Decimal::TryParse("1.2.3").has_value());
    EXPECT_FALSE(Decimal::TryParse("1e5").has_value());
    EXPECT_EQ(D("-.5").ToString(), "-0.5");
    EXPECT_EQ(D("0.00000000000000000000000000015").ToString(), "0.0000000000000000000000000002");
    EXPECT_EQ(D("0.000000000000000000000000000250000000000000000000001").ToString(),
              "0.0000000000000000000000000003");
    EXPECT_EQ(D("0.00000000000000000000000000025").ToString(), "0.0000000000000000000000000002");
    EXPECT_EQ(ErrorNumber([] { (void)D("123456789012345678901234567890"); }), err::Overflow);
}

// Results at the edges of the direct paths: products rounded by 19 to 29
// digits (halves, halves with something below, a carry to 2^96), quotients
// that round up to 2^96 or are exact with zeros to drop, shapes beyond the
// one-division quotient, Round by more than 18 digits, and conversions to
// double at a halfway point. Expected values from Python's decimal module.
TEST(Decimal, RoundingBoundaries) {
    struct Case {
        const char* op;
        const char* a;
        const char* b;
        const char* want;
    };
    const Case cases[] = {
        {"mul", "12500000.000000000000000000001", "-12500000.000000000000000000001", "-156250000000000.00000000000003"},
        {"mul", "-267499.9999999999999999999999", "267499.9999999999999999999999", "-71556249999.999999999999999947"},
        {"mul", "-56.294995342131199984838800", "140737488355.3280000379030", "-7922816251426.433759354395034"},
        {"mul", "7.9228162514264337593543950335", "7.9228162514264337593543950335", "62.771017353866807638357894230"},
        {"mul", "0.0000000000000000000000000001", "0.0000000000000000000000000001", "0.0000000000000000000000000000"},
        {"mul", "0.1000000000000000000000000005", "0.5000000000000000000000000000", "0.0500000000000000000000000002"},
        // A wide coefficient times a short one, in either order: kept when
        // the product fits, a zero product never negative, rounded (halves to
        // even) or refused when it does not fit.
        {"mul", "-12345678901234567890123.45678", "2", "-24691357802469135780246.91356"},
        {"mul", "2", "-12345678901234567890123.45678", "-24691357802469135780246.91356"},
        {"mul", "-12345678901234567890123.45678", "0", "0.00000"},
        {"mul", "0.000", "-12345678901234567890123.45678", "0.00000000"},
        {"mul", "7922816251426433759354395033.5", "3", "23768448754279301278063185100"},
        {"mul", "-3", "7922816251426433759354395033.3", "-23768448754279301278063185100"},
        {"mul", "79228162514264337593543950335", "-2", "overflow"},
        // Products rounded by 28 digits on a half, just above and just below
        // it, and by 15 digits on a half and just above it.
        {"mul", "1.3189443114815835376785470521", "0.5000000000000000000000000000", "0.6594721557407917688392735260"},
        {"mul", "4.3694886727464907282347405107", "0.0075497897747542117958837243", "0.0329887209024058080933781787"},
        {"mul", "4.7411163389825277269777115153", "0.4756224107232791868016359183", "2.2549811826663975555881930399"},
        {"mul", "66076645096015.9321348813", "1199150000.0000000000", "79235808966887505019542.91090"},
        {"mul", "97739281950020.9161085377", "810766390.2803701313", "79243724815213793891307.04350"},
        // Wide products rounded by the excess of their scale over 28: by 27,
        // 23 and 20 digits (two wide coefficients) and by 19 and 13 (a wide
        // one and a short one), on a half (to even either way), just above
        // and just below it; one whose quotient rounds up to 2^96, and the
        // same with no digit to spare.
        {"mul", "2.0101600505218933563177108597", "0.500000000000000000000000000", "1.0050800252609466781588554298"},
        {"mul", "-2.0101600505218933563177108599", "0.500000000000000000000000000", "-1.0050800252609466781588554300"},
        {"mul", "0.0663389794522019360261484339", "0.50000000000000000000000", "0.0331694897261009680130742170"},
        {"mul", "-0.0663389794522019360261484341", "0.50000000000000000000000", "-0.0331694897261009680130742170"},
        {"mul", "0.0663389794522019360261484339", "0.50000000000000000000001", "0.0331694897261009680130748803"},
        {"mul", "0.0663389794522019360261484339", "0.49999999999999999999999", "0.0331694897261009680130735536"},
        {"mul", "0.0000704543242177073169098769", "0.50000000000000000000", "0.0000352271621088536584549384"},
        {"mul", "-0.0000704543242177073169098771", "0.50000000000000000000", "-0.0000352271621088536584549386"},
        {"mul", "2.2574299120112370359029950299", "0.5000000000000000000", "1.1287149560056185179514975150"},
        {"mul", "-2.2574299120112370359029950301", "0.5000000000000000000", "-1.1287149560056185179514975150"},
        {"mul", "2.3211761440264390254716679629", "0.5000000000000", "1.1605880720132195127358339814"},
        {"mul", "2.3211761440264390254716679629", "0.5000000000001", "1.1605880720134516303502366254"},
        {"mul", "2.3211761440264390254716679629", "0.4999999999999", "1.1605880720129873951214313375"},
        {"mul", "0.0000738689688259422288877385", "107255.00000000000000000003", "7.922816251426433759354395034"},
        {"mul", "-0.0000738689688259422288877385", "107255.00000000000000000003", "-7.922816251426433759354395034"},
        {"mul", "738689688259422288877385", "107255.00000000000000000003", "overflow"},
        // Two coefficients of 2^64 or more on a half; a wide dividend over a
        // short divisor, exact.
        {"div", "4083445154680913219679", "20000000000000000000000000000", "0.0000002041722577340456609840"},
        {"div", "4958279957233618205794960.174", "7", "708325708176231172256422.882"},
        {"div", "-7922815548414348448033218.8383", "999999911.2674", "-7922816251426433.759354395034"},
        {"div", "7.9228162514264337593543950335", "3.3333333333333333333333333333", "2.3768448754279301278063185101"},
        {"div", "0.5", "0.25", "2"},
        {"div", "1.000", "8", "0.125"},
        {"div", "79228162514264337593543950335", "5", "15845632502852867518708790067"},
        {"div", "79228162514264337593543950335", "0.1", "overflow"},
        {"div", "7922816251426433759354395033.5", "0.1", "79228162514264337593543950335"},
        {"div", "1", "0.0000000000000000000000000003", "3333333333333333333333333333.3"},
        {"div", "123456789012345678901234.5678", "0.0000000000000000012345678901", "overflow"},
        // Two short coefficients whose quotient is rounded on a half (to the
        // even neighbour either way), a zero one never negative.
        {"div", "0.0000000000000000000000000003", "2", "0.0000000000000000000000000002"},
        {"div", "-0.0000000000000000000000000005", "2", "-0.0000000000000000000000000002"},
        {"div", "-0.0000000000000000000000000001", "2", "0.0000000000000000000000000000"},
        {"div", "1", "16", "0.0625"},
        // Short dividends over divisors of many decimals: 10^k beyond 128 bits.
        {"div", "1.75", "6.73145600891813", "0.2599734734478726099138617026"},
        {"div", "1.75", "0.00000000000025", "7000000000000"},
        {"div", "-0.65", "0.0000000000000000000000000003", "-2166666666666666666666666666.7"},
        {"div", "12345678901234567891", "0.0000000012345678901234567890", "10000000000000000000810000007"},
        {"round", "0.1234550000000000000000000001", "5", "0.12346"},
        {"round", "0.1234450000000000000000000000", "5", "0.12344"},
        {"round", "0.1234450000000000000000000001", "5", "0.12345"},
        {"round", "-7.9228162514264337593543950335", "8", "-7.92281625"},
        {"round", "0.0000000000000000000000000005", "27", "0.000000000000000000000000000"},
    };
    for (const Case& c : cases) {
        std::string got;
        try {
            const Decimal a = D(c.a), b = D(c.b);
            const std::string op = c.op;
            got = (op == "mul" ? a * b : op == "div" ? a / b : Round(a, std::atoi(c.b))).ToString();
        } catch (const MorvError& e) {
            got = e.Number() == err::Overflow ? "overflow" : "error";
        }
        EXPECT_EQ(got, c.want) << c.op << " " << c.a << " " << c.b;
    }
    // Halfway between two doubles (ties to even) and values near the limits.
    for (const auto& [text, want] : std::initializer_list<std::pair<const char*, double>>{
             {"9007199254740993", 9007199254740992.0},
             {"9007199254740995", 9007199254740996.0},
             {"4503599627370496.5", 4503599627370496.0},
             {"-4503599627370497.5", -4503599627370498.0},
             {"0.9007199254740993", 0.9007199254740993},
             {"7.9228162514264337593543950335", 7.9228162514264335},
             {"0.0000000000000000000000000001", 1e-28},
             {"1234567890123456789.0123456789", 1.2345678901234568e+18}})
        EXPECT_EQ(D(text).ToDouble(), want) << text;
    // The rough double of a wide whole number is its nearest double: halfway
    // (ties to even) and halfway with a bit far below, either side of 2^87.
    for (const auto& [coefficient, want] : std::initializer_list<std::pair<UInt128, double>>{
             {(UInt128(1) << 95) + (UInt128(1) << 42), 0x1p95},
             {(UInt128(1) << 95) + (UInt128(3) << 42), 0x1p95 + 0x1p44},
             {(UInt128(1) << 87) + (UInt128(1) << 34), 0x1p87},
             {(UInt128(1) << 87) + (UInt128(1) << 34) + 1, 0x1p87 + 0x1p35},
             {(UInt128(1) << 87) - (UInt128(1) << 33), 0x1p87},
             {(UInt128(1) << 87) - (UInt128(3) << 33) - 1, 0x1p87 - 0x1p35}})
        EXPECT_EQ(Decimal::FromParts(coefficient, 0, false).ToDoubleRough(), want)
            << static_cast<double>(coefficient);
}

// Every case of the reference file written by decimal_vectors.py.
TEST(Decimal, ReferenceVectors) {
    std::ifstream in(MORV_TEST_DATA "/toolpath/decimal_vectors.txt");
    ASSERT_TRUE(in) << "missing reference vectors";
    std::string line;
    int cases = 0, failures = 0;
    auto outcome = [](const std::function<Decimal()>& f) -> std::string {
        try {
            return f().ToString();
        } catch (const MorvError& e) {
            if (e.Number() == err::Overflow) return "overflow";
            if (e.Number() == err::DivisionByZero) return "divzero";
            return "error " + std::to_string(e.Number());
        }
    };
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream f(line);
        std::string op, a, b, want;
        f >> op >> a >> b >> want;
        std::string got;
        if (op == "add") got = outcome([&] { return D(a.c_str()) + D(b.c_str()); });
        else if (op == "sub") got = outcome([&] { return D(a.c_str()) - D(b.c_str()); });
        else if (op == "mul") got = outcome([&] { return D(a.c_str()) * D(b.c_str()); });
        else if (op == "div") got = outcome([&] { return D(a.c_str()) / D(b.c_str()); });
        else if (op == "round") got = outcome([&] { return Round(D(a.c_str()), std::stoi(b)); });
        else if (op == "cmp") got = std::to_string(Decimal::Compare(D(a.c_str()), D(b.c_str())));
        else if (op == "fromdouble") {
            got = outcome([&] { return Decimal(std::strtod(a.c_str(), nullptr)); });
            want = b;
        }
        else if (op == "todouble") {
            const double d = D(a.c_str()).ToDouble();
            got = d == std::strtod(b.c_str(), nullptr) ? b : "other";
            want = b;
        } else {
            ADD_FAILURE() << "unknown case: " << line;
            continue;
        }
        ++cases;
        if (got != want && ++failures <= 20) ADD_FAILURE() << line << "\n  got " << got;
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(cases, 3000);
}
