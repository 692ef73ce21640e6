#pragma once

// The tally of background-fetch answers: new data wins over failed, failed over no data, and a value
// other than the three counts as no data.

#include "uikit/UIApplicationDelegate.h"

namespace modules {

struct FetchResultTally {
    int newData = 0;
    int failed = 0;

    void add(uikit::UIBackgroundFetchResult result) {
        if (result == uikit::UIBackgroundFetchResultNewData) ++newData;
        else if (result == uikit::UIBackgroundFetchResultFailed) ++failed;
    }

    uikit::UIBackgroundFetchResult result() const {
        if (newData > 0) return uikit::UIBackgroundFetchResultNewData;
        if (failed > 0) return uikit::UIBackgroundFetchResultFailed;
        return uikit::UIBackgroundFetchResultNoData;
    }
};

}  // namespace modules
