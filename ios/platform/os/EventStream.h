#pragma once

// The OS event stream: one JSON object a line, {"event": NAME, ...}, each parsed into an OSEvent whose
// fields are already platform objects (URLs, user-activity types, errors, device tokens, payloads), as
// the event's row in the table of OS events (OSEventTable.h) says. A
// line that is not such an object gives an error that names what was wrong; the caller reports it and
// reads on. No input ends the stream or the process.
//
// Limits: arrays and objects nest at most foundation::kMaxNestingDepth levels, the line's own object
// being the first (a deeper line is refused as it is parsed, before any deep value exists); a number
// must fit a double. An error quotes at most kMaxQuotedCharacters characters of a rejected value and
// says that it cut it; a rejected URL is quoted without its query and fragment, which may hold
// secrets, and the error says that they were left out. The line's length is the line reader's limit
// (LineReader.h).

#include "OSEventTable.h"

#include "foundation/ErrorOr.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace uikit {

inline constexpr std::size_t kMaxQuotedCharacters = 200;

// The event's name in the stream and in the transcript.
std::string_view eventName(OSEventKind kind);

// Parses one line of the stream. When the line names a known event, `named` (if given) is set to it,
// also when the rest of the line is wrong, so that a bad launch line is still known as one.
foundation::ErrorOr<OSEvent> parseEventLine(std::string_view line, std::optional<OSEventKind>* named = nullptr);

namespace detail {
// A line's JSON value by each of the stream's two parsers, for the tests that hold them to the same
// values: the fast one (nullopt where it refuses the line or cannot promise the other's value) and the
// library's own, which reads whatever the fast one leaves and gives every error its reason.
std::optional<nlohmann::json> lineJSONFast(std::string_view line);
foundation::ErrorOr<nlohmann::json> lineJSONWithReasons(std::string_view line);
}  // namespace detail

}  // namespace uikit
