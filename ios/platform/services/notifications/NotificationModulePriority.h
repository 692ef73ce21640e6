#pragma once

// The legacy-module priority of the notification component's services. They share one, so they are
// offered events in the order they registered; nothing relies on an order among them.

namespace services {

inline constexpr int kNotificationModulePriority = 0;

}  // namespace services
