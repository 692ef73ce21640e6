// A callback bound to a receiver it does not own: it runs while the receiver lives, and a gone
// receiver drops the call.

#include "objc/NSException.h"
#include "objc/WeakBoundCallback.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Receiver whose destructor reports through an optional flag, so a test can see exactly when the
// last shared owner lets go.
struct Receiver {
    explicit Receiver(bool* destroyed = nullptr) : destroyed(destroyed) {}
    ~Receiver() {
        if (destroyed) *destroyed = true;
    }
    int add(int a, int b) { return base + a + b; }
    void note(const std::string& text) { notes += text; }

    bool* destroyed;
    int base = 100;
    std::string notes;
};

// Covers the member-pointer form, an explicit Weak, a result held in a shared_ptr and a callback
// converted to std::function, all with no fallback.
TEST(WeakBoundCallback, RunsWhileTheReceiverLivesAndDropsTheCallOnceItIsGone) {
    auto receiver = std::make_shared<Receiver>();
    auto add = objc::bindWeak(receiver, &Receiver::add);
    auto note = objc::bindWeak(objc::Weak<Receiver>(receiver), [](Receiver& r, const std::string& text) { r.note(text); });
    auto name = objc::bindWeak(receiver, [](Receiver&) { return std::make_shared<std::string>("alive"); });
    std::function<bool()> asFunction = objc::bindWeak(receiver, [](Receiver&) { return true; });

    EXPECT_EQ(add(1, 2), 103);
    note("a");
    note("b");
    EXPECT_EQ(receiver->notes, "ab");
    EXPECT_EQ(*name(), "alive");
    EXPECT_TRUE(asFunction());

    // The callbacks do not keep it alive; each call on a gone receiver answers a value-initialised result.
    objc::Weak<Receiver> weak = receiver;
    // Dropping the only strong owner destroys the receiver. Afterwards add answers int{}, which is
    // 0, name answers a null shared_ptr, note does nothing and asFunction answers false.
    receiver.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(add(1, 2), 0);
    note("c");
    EXPECT_EQ(name(), nullptr);
    EXPECT_FALSE(asFunction());
}

TEST(WeakBoundCallback, AGoneReceiverCallsTheFallbackWithTheArguments) {
    auto receiver = std::make_shared<Receiver>();
    std::string fallbackSaw;
    // The fallback gets the same arguments the call was given. So add(3, 4) on a gone receiver
    // leaves "3,4" and answers -1.
    auto add = objc::bindWeak(receiver, &Receiver::add, [&](int a, int b) {
        fallbackSaw = std::to_string(a) + "," + std::to_string(b);
        return -1;
    });
    // A fallback may raise instead of returning. Its declared int return type keeps it matching
    // the result of the receiver lambda.
    auto refuse = objc::bindWeak(receiver, [](Receiver& r) { return r.base; }, []() -> int {
        objc::NSException::raise(objc::NSInternalInconsistencyException, "the receiver is gone");
    });

    EXPECT_EQ(add(1, 2), 103);
    EXPECT_EQ(refuse(), 100);
    EXPECT_TRUE(fallbackSaw.empty());

    receiver.reset();
    EXPECT_EQ(add(3, 4), -1);
    EXPECT_EQ(fallbackSaw, "3,4");
    EXPECT_THROW(refuse(), objc::NSException);
}

TEST(WeakBoundCallback, TheReceiverLivesUntilTheCallReturns) {
    bool destroyed = false;
    auto receiver = std::make_shared<Receiver>(&destroyed);
    bool aliveDuringTheCall = false;
    // The lambda resets the test's own shared_ptr during the call, yet the receiver is still alive
    // while the lambda runs. The destruction comes once the call has returned.
    auto dropAndLook = objc::bindWeak(receiver, [&](Receiver& r) {
        receiver.reset();  // the last reference outside the call
        aliveDuringTheCall = !destroyed && r.base == 100;
    });
    dropAndLook();
    EXPECT_TRUE(aliveDuringTheCall);
    EXPECT_TRUE(destroyed);
}

}  // namespace
