#pragma once
// The offsetting engine's geometry in Decimal arithmetic.
//
// Angles are degrees except DecATan2 (radians). An arc is passed as seven
// values: centre x, centre y, start x, start y, end x, end y and its sweep in
// degrees (positive clockwise). Points are compared exactly, except where a
// function states a tolerance. Every intermediate difference, product,
// quotient and sum is a Decimal (one rounding each); square roots and
// arctangents are taken in double and converted back with 15 significant
// digits. pi is kPi (3.14159265358979) and radians turn into degrees by
// kRadToDeg (57.29577951308238), both from core/math_functions.h.
//
// An arithmetic failure (overflow, division by zero) throws MorvError to the
// caller; out-parameters keep what was written to them before it.
//
// One concept a file:
// - decimal_points.h: points compared (rounded, within the end tolerance),
//   their distance, a point moved square to a direction;
// - decimal_angles.h: the arctangent, dot and cross products, angles and
//   directions;
// - decimal_hand.h: the turning sense of a chain;
// - decimal_arc.h: an arc as the tests take it, and a point on it;
// - decimal_intersections.h: segment-segment, line-arc and arc-arc
//   meetings.
// Each decides what it can quickly in double precision where its stated
// bound allows it, and otherwise by the exact Decimal steps
// (toolpath/exact_path.h: the one switch that turns the quick decisions
// off).
#include "toolpath/decimal_angles.h"
#include "toolpath/decimal_arc.h"
#include "toolpath/decimal_hand.h"
#include "toolpath/decimal_intersections.h"
#include "toolpath/decimal_points.h"
