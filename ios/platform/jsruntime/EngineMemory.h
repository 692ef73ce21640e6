#pragma once

// The engine's collector decides when to collect by the bytes of its own cells. The characters of a
// short string live outside them, in the engine's malloc heap, and are not counted, yet they are freed
// only when a collection finds the string dead. A run that hands the bundle many small strings and
// makes few cells for them (a body parsed from its JSON text is one object and its strings) would let
// many events' text pile up between two collections: the peak memory would grow with the events
// between collections instead of staying near the engine's own.
//
// This counts the text that one context's values hand over and tells the collector of it in batches,
// so that it collects as often as the text it holds calls for. One per context; main thread only.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>

namespace jsruntime {

class EngineMemory {
public:
    // Bytes the engine keeps outside its cells for each byte of text handed over: the string's own
    // characters and header, and the parsed JSON text that its strings share (measured on the engine's
    // allocator: an openURL body keeps about four times its text).
    static constexpr std::size_t kHeldPerTextByte = 4;
    // Told in batches of at least this much: the engine ignores small reports, and a report per value
    // would cost a call into the engine for each.
    static constexpr std::size_t kBatchBytes = 64 * 1024;

    // `bytes` of text went into `context`'s values.
    void handedOver(JSContextRef context, std::size_t bytes) {
        pending_ += bytes * kHeldPerTextByte;
        if (pending_ >= kBatchBytes) report(context);
    }
    std::size_t pending() const { return pending_; }

private:
    void report(JSContextRef context);

    std::size_t pending_ = 0;
};

}  // namespace jsruntime
