#pragma once

// The limits shared by every reader of outside data: the OS event stream's lines and the property lists
// of the app package. Each reader's header names the limits it enforces; the README lists them.

namespace foundation {

// Arrays and objects (dictionaries) nest at most this deep, the outermost one counting as the first
// level. No real payload or configuration comes near it; readers keep to it without recursion that the
// data could drive deeper.
inline constexpr int kMaxNestingDepth = 256;

}  // namespace foundation
