#pragma once

// How one application event fans out over a list of receivers (subscribers, or a legacy subscriber's
// modules). Each fan-out works on the list it is given, which the caller copied for the event, and
// sends the event's selector, with the arguments it is given, only to receivers that answer
// respondsToSelector: for it, in list order; every receiver gets the event's own (immutable) values.
// Events with a completion handler hand each receiver a handler of its own and answer the caller's
// handler once, after the last awaited answer (see PendingAnswers).

#include "FetchResultTally.h"
#include "PendingAnswers.h"

#include "objc/Send.h"
#include "uikit/UIApplicationDelegate.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace modules::fanout {

using objc::Ref;

template <class T>
std::vector<Ref<T>> handling(const std::vector<Ref<T>>& receivers, const objc::SelectorBase& selector) {
    std::vector<Ref<T>> result;
    for (const Ref<T>& receiver : receivers) {
        if (objc::responds(receiver, selector)) result.push_back(receiver);
    }
    return result;
}

// Every handling receiver is sent the event.
template <class T, class... A, class... Args>
void every(const std::vector<Ref<T>>& receivers, const objc::Selector<void(A...)>& selector, const Args&... args) {
    for (const Ref<T>& receiver : receivers) {
        if (objc::responds(receiver, selector)) objc::send(receiver, selector, args...);
    }
}

// Every handling receiver is sent the event, also after a true answer; answers the OR of the answers
// (booleans, or masks), `none` when none handles it.
template <class T, class R, class... A, class... Args>
R orEvery(const std::vector<Ref<T>>& receivers, const objc::Selector<R(A...)>& selector, std::type_identity_t<R> none,
          const Args&... args) {
    bool handled = false;
    R result{};
    for (const Ref<T>& receiver : receivers) {
        if (!objc::responds(receiver, selector)) continue;
        handled = true;
        result = static_cast<R>(objc::send(receiver, selector, args...) | result);
    }
    return handled ? result : none;
}

// Stops at the first handling receiver that answers true.
template <class T, class... A, class... Args>
bool firstTrue(const std::vector<Ref<T>>& receivers, const objc::Selector<bool(A...)>& selector, const Args&... args) {
    for (const Ref<T>& receiver : receivers) {
        if (objc::responds(receiver, selector) && objc::send(receiver, selector, args...)) return true;
    }
    return false;
}

// The fan-outs below end the event's arguments with a handler: each handling receiver is sent `args`
// and then a handler of its own.

// Fetch-result answers: the caller's handler gets new data, failed or no data once; at once with no
// data when no receiver handles the event.
template <class T, class... A, class... Args>
void countFetchResults(const std::vector<Ref<T>>& receivers, const objc::Selector<void(A...)>& selector, std::string label,
                       const uikit::FetchCompletionHandler& completion, const Args&... args) {
    std::vector<Ref<T>> handlers = handling(receivers, selector);
    if (handlers.empty()) {
        if (completion) (*completion)(uikit::UIBackgroundFetchResultNoData);
        return;
    }
    auto pending = std::make_shared<PendingAnswers<FetchResultTally>>(std::move(label), handlers.size(),
                                                                      [completion](FetchResultTally& tally) {
                                                                          if (completion) (*completion)(tally.result());
                                                                      });
    for (const Ref<T>& receiver : handlers) {
        objc::send(receiver, selector, args...,
                   objc::makeBlock<void(uikit::UIBackgroundFetchResult)>([pending](uikit::UIBackgroundFetchResult result) {
                       pending->answer([result](FetchResultTally& tally) { tally.add(result); });
                   }));
    }
}

// Restorable objects: every handling receiver is asked; the caller's handler gets the objects of all
// answers, in the order of the answers, once the last has come; never when no receiver handles the
// event. Answers the OR of the receivers' answers, false when none handles it.
template <class T, class... A, class... Args>
bool gatherRestorables(const std::vector<Ref<T>>& receivers, const objc::Selector<bool(A...)>& selector, std::string label,
                       const uikit::RestorationHandler& restoration, const Args&... args) {
    std::vector<Ref<T>> handlers = handling(receivers, selector);
    if (handlers.empty()) return false;
    auto pending = std::make_shared<PendingAnswers<std::vector<objc::id>>>(
        std::move(label), handlers.size(), [restoration](std::vector<objc::id>& objects) {
            if (restoration) (*restoration)(foundation::NSArray::withObjects(std::move(objects)));
        });
    bool result = false;
    for (const Ref<T>& receiver : handlers) {
        auto own = objc::makeBlock<void(Ref<foundation::NSArray>)>([pending](Ref<foundation::NSArray> objects) {
            pending->answer([&objects](std::vector<objc::id>& gathered) {
                if (objects) gathered.insert(gathered.end(), objects->items().begin(), objects->items().end());
            });
        });
        result = objc::send(receiver, selector, args..., std::move(own)) || result;
    }
    return result;
}

// Answers without a value: the caller's handler runs once after the last; at once when none handles it.
template <class T, class... A, class... Args>
void countCompletions(const std::vector<Ref<T>>& receivers, const objc::Selector<void(A...)>& selector, std::string label,
                      const uikit::CompletionHandler& completion, const Args&... args) {
    std::vector<Ref<T>> handlers = handling(receivers, selector);
    if (handlers.empty()) {
        if (completion) (*completion)();
        return;
    }
    struct Nothing {};
    auto pending = std::make_shared<PendingAnswers<Nothing>>(std::move(label), handlers.size(), [completion](Nothing&) {
        if (completion) (*completion)();
    });
    for (const Ref<T>& receiver : handlers) {
        objc::send(receiver, selector, args..., objc::makeBlock<void()>([pending] { pending->answer(nullptr); }));
    }
}

// Boolean answers through handlers: the caller's handler gets the OR once after the last; false at
// once when none handles it.
template <class T, class... A, class... Args>
void orCompletions(const std::vector<Ref<T>>& receivers, const objc::Selector<void(A...)>& selector, std::string label,
                   const uikit::ShortcutCompletionHandler& completion, const Args&... args) {
    std::vector<Ref<T>> handlers = handling(receivers, selector);
    if (handlers.empty()) {
        if (completion) (*completion)(false);
        return;
    }
    auto pending = std::make_shared<PendingAnswers<bool>>(std::move(label), handlers.size(), [completion](bool& handled) {
        if (completion) (*completion)(handled);
    });
    for (const Ref<T>& receiver : handlers) {
        objc::send(receiver, selector, args..., objc::makeBlock<void(bool)>([pending](bool succeeded) {
                       pending->answer([succeeded](bool& handled) { handled = handled || succeeded; });
                   }));
    }
}

}  // namespace modules::fanout
