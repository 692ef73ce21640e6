#pragma once

// The answers of one fan-out whose subscribers answer through handlers, from any thread, at any time.
// The number of answers awaited is fixed when it is made. Each answer gathers what it brings and counts
// down, synchronously on a private serial queue (user-interactive) made for this one fan-out, so answers
// never interleave; the answer that brings the count to zero runs the finish, still on that queue and
// on its thread, and no other answer does. Answers after that are ignored.

#include "foundation/DispatchQueue.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace modules {

template <class Gathered>
class PendingAnswers {
public:
    using Gather = std::function<void(Gathered&)>;
    using Finish = std::function<void(Gathered&)>;

    PendingAnswers(std::string label, std::size_t pending, Finish finish)
        : queue_(foundation::DispatchQueue::makeSerial(std::move(label), foundation::QualityOfService::UserInteractive)),
          pending_(pending),
          finish_(std::move(finish)) {}

    void answer(const Gather& gather) {
        queue_->sync([&] {
            if (pending_ == 0) return;
            if (gather) gather(gathered_);
            if (--pending_ > 0) return;
            // Let go of the caller's handler once it has run.
            Finish finish = std::move(finish_);
            finish_ = nullptr;
            if (finish) finish(gathered_);
        });
    }

private:
    const std::shared_ptr<foundation::DispatchQueue> queue_;
    std::size_t pending_;
    Gathered gathered_{};
    Finish finish_;
};

}  // namespace modules
