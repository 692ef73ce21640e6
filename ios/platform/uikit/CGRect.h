/*
 * A plain rectangle whose fields default to zero and compare member by member.
 */
#pragma once

namespace uikit {

struct CGRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const CGRect&) const = default;
};

}  // namespace uikit
