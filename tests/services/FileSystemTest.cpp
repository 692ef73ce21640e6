// The background URL-session road: the background-session subscriber keeps the system's handler under
// the session's identifier, and the file system module's transfer dispatcher has it run on the main
// queue once the session has delivered all its events.

#include "services/filesystem/BackgroundSessionSubscriber.h"
#include "services/filesystem/FileSystemModule.h"
#include "services/signin/SignInSubscriber.h"

#include "foundation/DispatchQueue.h"
#include "foundation/NSNumber.h"
#include "foundation/NSString.h"
#include "modules/LegacySubscriber.h"
#include "modules/SubscriberDispatcher.h"
#include "objc/NSException.h"
#include "objc/Send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using foundation::DispatchQueue;
using foundation::NSString;
using objc::Ref;
using services::BackgroundSessionSubscriber;
using services::FileSystemModule;
using testing::ElementsAre;

namespace {

// Handlers that record their calls, and on which thread.
struct Calls {
    // One entry per handler run, in call order, so a test can check both which handlers ran and in
    // what order.
    std::vector<std::string> names;
    // Starts true and is ANDed with each call's thread check, so it stays true only if every
    // recorded call ran on the main thread; with no calls it stays true.
    bool allOnMain = true;

    uikit::CompletionHandler handler(std::string name) {
        // The block captures this, so the Calls object must outlive every handler it made and any
        // scheduled run of them; each test keeps it on the stack past its last runUntilIdle.
        return objc::makeBlock<void()>([this, name] {
            names.push_back(name);
            allOnMain = allOnMain && DispatchQueue::isMainThread();
        });
    }
};

// Delivers the background-session event as the system would, with a null application. The handler
// is moved into the send, and the subscriber is expected to keep it, not call it.
void handOver(const Ref<BackgroundSessionSubscriber>& subscriber, const char* identifier, uikit::CompletionHandler handler) {
    objc::send(subscriber, sel::application_handleEventsForBackgroundURLSession_completionHandler, nullptr,
               NSString::with(identifier), std::move(handler));
}

// A registry as this application's: the legacy subscriber, the sign-in subscriber, the background one.
std::shared_ptr<modules::SubscriberRegistry> applicationRegistry(Ref<BackgroundSessionSubscriber>& background) {
    // The background subscriber is registered last, after the legacy and sign-in ones, and is also
    // handed back through the out parameter so tests can give it handlers directly.
    auto registry = std::make_shared<modules::SubscriberRegistry>();
    registry->registerSubscriber(objc::make<modules::LegacySubscriber>(std::make_shared<modules::LegacyModuleRegistry>()));
    registry->registerSubscriber(objc::make<services::SignInSubscriber>());
    background = objc::make<BackgroundSessionSubscriber>();
    registry->registerSubscriber(background);
    return registry;
}

}  // namespace

TEST(BackgroundSessionSubscriberTest, TakesOnlyTheBackgroundSessionEvent) {
    auto subscriber = objc::make<BackgroundSessionSubscriber>();
    // The subscriber claims only the background-session selector: the open-URL, fetch and launch
    // events are checked to be refused.
    EXPECT_TRUE(objc::responds(subscriber, sel::application_handleEventsForBackgroundURLSession_completionHandler));
    EXPECT_FALSE(objc::responds(subscriber, sel::application_openURL_options));
    EXPECT_FALSE(objc::responds(subscriber, sel::application_performFetchWithCompletionHandler));
    EXPECT_FALSE(objc::responds(subscriber, sel::application_didFinishLaunchingWithOptions));
}

TEST(BackgroundSessionSubscriberTest, RunsTheKeptHandlerOnTheMainQueueOnceAndDropsIt) {
    auto subscriber = objc::make<BackgroundSessionSubscriber>();
    Calls calls;
    handOver(subscriber, "downloads", calls.handler("downloads"));
    handOver(subscriber, "uploads", calls.handler("uploads"));
    DispatchQueue::main().runUntilIdle();
    // Keeping a handler never runs it: even after the main queue drains, neither handler has been
    // called.
    EXPECT_TRUE(calls.names.empty());

    // The kept handlers for the identifier are removed at once, so the count is already 0, but the
    // call itself is queued on the main queue.
    subscriber->runCompletionHandler("downloads");
    EXPECT_TRUE(calls.names.empty()) << "scheduled, not run at once";
    EXPECT_EQ(subscriber->keptHandlerCount("downloads"), 0u);
    DispatchQueue::main().runUntilIdle();
    EXPECT_THAT(calls.names, ElementsAre("downloads"));

    // A second run for the same identifier finds nothing left, and an identifier never handed over
    // is ignored; neither touches the kept "uploads" handler.
    subscriber->runCompletionHandler("downloads");
    subscriber->runCompletionHandler("never-seen");
    DispatchQueue::main().runUntilIdle();
    EXPECT_THAT(calls.names, ElementsAre("downloads"));
    EXPECT_EQ(subscriber->keptHandlerCount("uploads"), 1u);
}

TEST(BackgroundSessionSubscriberTest, KeepsEveryHandlerOfOneSessionUntilItsEventsAreDone) {
    auto subscriber = objc::make<BackgroundSessionSubscriber>();
    Calls calls;
    handOver(subscriber, "s", calls.handler("first"));
    // Two handovers under one identifier are both kept, not replaced, and later run in the order
    // they arrived.
    handOver(subscriber, "s", calls.handler("second"));
    EXPECT_EQ(subscriber->keptHandlerCount("s"), 2u);

    // Asked from a transfer thread; the handlers still run on the main thread.
    std::thread([&] { subscriber->runCompletionHandler("s"); }).join();
    // The run was requested from another thread, but the handlers only execute when the main queue
    // drains here, which is what allOnMain confirms.
    DispatchQueue::main().runUntilIdle();
    EXPECT_THAT(calls.names, ElementsAre("first", "second"));
    EXPECT_TRUE(calls.allOnMain);
}

TEST(FileSystemModuleTest, ItsTransferDispatcherFindsTheSubscriberAndRunsTheSessionsHandler) {
    Ref<BackgroundSessionSubscriber> background;
    auto registry = applicationRegistry(background);
    auto context = objc::make<modules::AppContext>();
    auto module = objc::make<FileSystemModule>(context, registry);
    Calls calls;
    handOver(background, "transfers", calls.handler("transfers"));

    // Every call of transferDispatcher returns the same object, and that object found the
    // background subscriber in the registry.
    EXPECT_TRUE(module->transferDispatcher().hasSubscriber());
    EXPECT_EQ(&module->transferDispatcher(), &module->transferDispatcher());
    // An identifier with no kept handlers runs nothing and leaves the "transfers" handler in
    // place.
    module->finishBackgroundEvents("other");
    DispatchQueue::main().runUntilIdle();
    EXPECT_TRUE(calls.names.empty());
    module->finishBackgroundEvents("transfers");
    DispatchQueue::main().runUntilIdle();
    EXPECT_THAT(calls.names, ElementsAre("transfers"));
}

TEST(FileSystemModuleTest, WithoutASubscriberFinishingDoesNothing) {
    auto registry = std::make_shared<modules::SubscriberRegistry>();
    auto context = objc::make<modules::AppContext>();
    auto module = objc::make<FileSystemModule>(context, registry);
    // With an empty registry no subscriber is found, and finishing neither throws nor schedules
    // anything.
    module->finishBackgroundEvents("transfers");
    EXPECT_FALSE(module->transferDispatcher().hasSubscriber());

    // The dispatcher looked once, when first needed: a subscriber registered later is not found.
    auto late = objc::make<BackgroundSessionSubscriber>();
    registry->registerSubscriber(late);
    Calls calls;
    handOver(late, "transfers", calls.handler("transfers"));
    module->finishBackgroundEvents("transfers");
    DispatchQueue::main().runUntilIdle();
    EXPECT_TRUE(calls.names.empty());

    // A dispatcher whose subscriber is gone does nothing either.
    services::TransferDispatcher orphan(objc::make<BackgroundSessionSubscriber>());
    // The only owner of the subscriber was the temporary Ref, released at the end of the
    // constructor call, so hasSubscriber is false because the dispatcher does not keep it alive.
    EXPECT_FALSE(orphan.hasSubscriber());
    // Finishing with a lost subscriber must return quietly.
    orphan.sessionDidFinishEvents("transfers");
}

TEST(FileSystemModuleTest, TheBundlesFunctionEndsASessionsEvents) {
    Ref<BackgroundSessionSubscriber> background;
    auto registry = applicationRegistry(background);
    auto context = objc::make<modules::AppContext>();
    auto module = objc::make<FileSystemModule>(context, registry);
    // The definition exposes the module under the name "FileSystem" with exactly one function
    // registered as "finishBackgroundEvents".
    modules::ModuleDefinition definition = module->definition();
    EXPECT_EQ(definition.name, "FileSystem");
    ASSERT_EQ(definition.functions.count("finishBackgroundEvents"), 1u);
    const auto& finish = definition.functions.at("finishBackgroundEvents");

    Calls calls;
    handOver(background, "transfers", calls.handler("transfers"));
    // An empty argument list and a number in place of the identifier are the two bad calls. Each
    // must throw NSInvalidArgumentException with the exact reason below; ADD_FAILURE is reached
    // only if nothing throws.
    for (const std::vector<objc::id>& bad : {std::vector<objc::id>{}, std::vector<objc::id>{foundation::NSNumber::numberWithInteger(3)}}) {
        try {
            finish(bad);
            ADD_FAILURE() << "a call without a string identifier was taken";
        } catch (const objc::NSException& e) {
            EXPECT_EQ(e.name(), objc::NSInvalidArgumentException);
            EXPECT_EQ(e.reason(), "FileSystem.finishBackgroundEvents: the background session identifier must be a string");
        }
    }
    // With a string identifier, the function returns null and queues the kept handler.
    EXPECT_EQ(finish({NSString::with("transfers")}), nullptr);
    DispatchQueue::main().runUntilIdle();
    EXPECT_THAT(calls.names, ElementsAre("transfers"));

    // The function does not keep the module alive.
    objc::Weak<FileSystemModule> weak = module;
    // Dropping the test's Ref releases the module, so the function can hold it only weakly. A
    // later call still returns null without throwing.
    module.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(finish({NSString::with("transfers")}), nullptr);
}

TEST(FileSystemModuleTest, TheSystemsHandlerWaitsForTheSessionThroughTheSubscriberDispatcher) {
    Ref<BackgroundSessionSubscriber> background;
    auto registry = applicationRegistry(background);
    auto dispatcher = objc::make<modules::SubscriberDispatcher>(registry);
    auto module = objc::make<FileSystemModule>(objc::make<modules::AppContext>(), registry);
    Calls system;
    // The system's handler enters through the subscriber dispatcher, which hands it to the
    // registry's subscribers. It must not run until the module reports the session finished.
    dispatcher->handleEventsForBackgroundURLSession(nullptr, NSString::with("transfers"), system.handler("system"));
    DispatchQueue::main().runUntilIdle();
    EXPECT_TRUE(system.names.empty()) << "the background-session subscriber has not answered yet";

    // Finishing the session through the module is what finally lets the system's handler run,
    // once, on the main queue.
    module->finishBackgroundEvents("transfers");
    DispatchQueue::main().runUntilIdle();
    EXPECT_THAT(system.names, ElementsAre("system"));
}
