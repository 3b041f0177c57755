#pragma once
// The outline drawn around a household: the convex hull of the members'
// rectangles, bent inwards around every other object whose corners would
// otherwise lie inside it. All arithmetic is done in 64 bits (cross
// products) and doubles (squared distances), so coordinates anywhere on a
// page of 65535 units and beyond give the same shape.

#include <vector>

#include "platform/WinTypes.h"

// members: the members' rectangles; others: the rectangles of the
// non-members that may be in the way. The result is closed (its last point
// equals its first) unless it is empty, which it is for no members.
void BuildHouseholdOutline(const std::vector<RECT>& members, const std::vector<RECT>& others,
                           std::vector<POINT>& out);
