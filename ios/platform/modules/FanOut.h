#pragma once

// How one application event fans out over a list of receivers (subscribers, or a legacy subscriber's
// modules). Each fan-out works on the list it is given, which the caller copied for the event, and
// offers the event only to receivers that answer respondsToSelector: for it, in list order. Events
// with a completion handler hand each receiver a handler of its own and answer the caller's handler
// once, after the last awaited answer (see PendingAnswers).

#include "FetchResultTally.h"
#include "PendingAnswers.h"

#include "objc/Send.h"
#include "uikit/UIApplicationDelegate.h"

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

// Every handling receiver; `call(receiver)` is made for each.
template <class T, class Call>
void every(const std::vector<Ref<T>>& receivers, const objc::SelectorBase& selector, Call call) {
    for (const Ref<T>& receiver : receivers) {
        if (objc::responds(receiver, selector)) call(receiver);
    }
}

// Every handling receiver is called, also after a true answer; answers `none` when none handles it.
template <class T, class Call>
bool orEvery(const std::vector<Ref<T>>& receivers, const objc::SelectorBase& selector, bool none, Call call) {
    bool handled = false;
    bool result = false;
    for (const Ref<T>& receiver : receivers) {
        if (!objc::responds(receiver, selector)) continue;
        handled = true;
        result = call(receiver) || result;
    }
    return handled ? result : none;
}

// Stops at the first handling receiver that answers true.
template <class T, class Call>
bool firstTrue(const std::vector<Ref<T>>& receivers, const objc::SelectorBase& selector, Call call) {
    for (const Ref<T>& receiver : receivers) {
        if (objc::responds(receiver, selector) && call(receiver)) return true;
    }
    return false;
}

// Fetch-result answers: the caller's handler gets new data, failed or no data once; at once with no
// data when no receiver handles the event. `call(receiver, ownHandler)`.
template <class T, class Call>
void countFetchResults(const std::vector<Ref<T>>& receivers, const objc::SelectorBase& selector, std::string label,
                       const uikit::FetchCompletionHandler& completion, Call call) {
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
        call(receiver, objc::makeBlock<void(uikit::UIBackgroundFetchResult)>([pending](uikit::UIBackgroundFetchResult result) {
                 pending->answer([result](FetchResultTally& tally) { tally.add(result); });
             }));
    }
}

// Restorable objects: every handling receiver is asked; the caller's handler gets the objects of all
// answers, in the order of the answers, once the last has come; never when no receiver handles the
// event. Answers the OR of the receivers' answers, false when none handles it.
template <class T, class Call>
bool gatherRestorables(const std::vector<Ref<T>>& receivers, const objc::SelectorBase& selector, std::string label,
                       const uikit::RestorationHandler& restoration, Call call) {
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
        result = call(receiver, own) || result;
    }
    return result;
}

// Answers without a value: the caller's handler runs once after the last; at once when none handles it.
template <class T, class Call>
void countCompletions(const std::vector<Ref<T>>& receivers, const objc::SelectorBase& selector, std::string label,
                      const uikit::CompletionHandler& completion, Call call) {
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
        call(receiver, objc::makeBlock<void()>([pending] { pending->answer(nullptr); }));
    }
}

// Boolean answers through handlers: the caller's handler gets the OR once after the last; false at
// once when none handles it.
template <class T, class Call>
void orCompletions(const std::vector<Ref<T>>& receivers, const objc::SelectorBase& selector, std::string label,
                   const uikit::ShortcutCompletionHandler& completion, Call call) {
    std::vector<Ref<T>> handlers = handling(receivers, selector);
    if (handlers.empty()) {
        if (completion) (*completion)(false);
        return;
    }
    auto pending = std::make_shared<PendingAnswers<bool>>(std::move(label), handlers.size(), [completion](bool& handled) {
        if (completion) (*completion)(handled);
    });
    for (const Ref<T>& receiver : handlers) {
        call(receiver, objc::makeBlock<void(bool)>([pending](bool succeeded) {
                 pending->answer([succeeded](bool& handled) { handled = handled || succeeded; });
             }));
    }
}

}  // namespace modules::fanout
