#pragma once

// Percent-encoding of URL text, and the value of a hexadecimal digit.

#include <string>
#include <string_view>

namespace foundation {

// 0 to 15, or -1 when the character is no hexadecimal digit.
int hexDigitValue(char c);

// Keeps ASCII letters, digits and the given punctuation; writes every other byte as %XX (upper case).
std::string percentEncode(std::string_view text, std::string_view keptPunctuation);

// Whether '+' stands for a space, as in a query's form encoding.
enum class PlusAsSpace { No, Yes };

// Turns each %XX into its byte; a '%' not followed by two hexadecimal digits stays as it is.
std::string percentDecode(std::string_view text, PlusAsSpace plus = PlusAsSpace::No);

}  // namespace foundation
