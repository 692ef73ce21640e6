/*
 * Two test helpers that share no state with each other. dispatcherSelectors builds its list once,
 * on the first call, and hands every caller that same list, in a fixed order that tests can walk
 * to reach each event. EventLog takes entries from any number of threads under one mutex.
 * entries() returns a copy, so a test can read it while other threads keep adding. Call clear()
 * between cases so that each case sees only its own entries.
 */
#pragma once

// What the tests of the delegate's roads share: the nineteen events that the subscriber dispatcher
// implements, and a log of what happened, in order, from any thread.

#include "uikit/UIApplicationDelegate.h"

#include <mutex>
#include <string>
#include <vector>

inline const std::vector<const objc::SelectorBase*>& dispatcherSelectors() {
    // A function-local static is made once, even when first called from several threads at once,
    // and lives to the end of the process.
    static const std::vector<const objc::SelectorBase*> list{
        &sel::application_willFinishLaunchingWithOptions,
        &sel::application_didFinishLaunchingWithOptions,
        &sel::applicationDidBecomeActive,
        &sel::applicationWillResignActive,
        &sel::applicationDidEnterBackground,
        &sel::applicationWillEnterForeground,
        &sel::applicationWillTerminate,
        &sel::application_handleEventsForBackgroundURLSession_completionHandler,
        &sel::application_didRegisterForRemoteNotificationsWithDeviceToken,
        &sel::application_didFailToRegisterForRemoteNotificationsWithError,
        &sel::application_didReceiveRemoteNotification_fetchCompletionHandler,
        &sel::application_willContinueUserActivityWithType,
        &sel::application_continueUserActivity_restorationHandler,
        &sel::application_didUpdateUserActivity,
        &sel::application_didFailToContinueUserActivityWithType_error,
        &sel::application_performActionForShortcutItem_completionHandler,
        &sel::application_performFetchWithCompletionHandler,
        &sel::application_openURL_options,
        &sel::application_supportedInterfaceOrientationsForWindow,
    };
    return list;
}

class EventLog {
public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    // Returns a copy made under the lock, so the caller never reads the vector while another
    // thread appends to it.
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};
