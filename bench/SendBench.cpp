// The cost of a message send: a direct hit, a hit deep in the chain, and a forwarded send.

#include "objc/Send.h"

#include <benchmark/benchmark.h>

namespace sel {
// A selector for a method that takes an int and answers an int.
inline constexpr objc::Selector<int(int)> twice{"twice:"};
}

namespace {

class Worker : public objc::NSObject {
    OBJC_CLASS(Worker)
    int twice(int v) { return 2 * v; }
};
class Level1 : public Worker {
    OBJC_CLASS(Level1)
};
class Level2 : public Level1 {
    OBJC_CLASS(Level2)
};
// Registers no twice: of its own. Its target method ignores the selector and answers the Worker it
// holds, which makes this the forwarded case.
class Forwarder : public objc::NSObject {
    OBJC_CLASS(Forwarder)
    objc::Ref<Worker> worker = objc::make<Worker>();
    objc::id target(objc::SEL) { return worker; }
};

// Only Worker registers twice:. Level1 and Level2 add nothing, so a send to a Level2 finds the
// method two classes up.
OBJC_IMPLEMENT_CLASS(Worker, objc::NSObject) { cls.addMethod(sel::twice, &Worker::twice); }
OBJC_IMPLEMENT_CLASS(Level1, Worker) {}
OBJC_IMPLEMENT_CLASS(Level2, Level1) {}
OBJC_IMPLEMENT_CLASS(Forwarder, objc::NSObject) { cls.addMethod(sel::forwardingTargetForSelector, &Forwarder::target); }

template <class T>
void BM_Send(benchmark::State& state) {
    auto object = objc::make<T>();
    int v = 1;
    // The mask keeps 2 * v within int. Starting from 1, v doubles up to 32768, then 65536 masks to
    // 0, and it stays at 0.
    for (auto _ : state) benchmark::DoNotOptimize(v = objc::send(object, sel::twice, v) & 0xffff);
}
BENCHMARK(BM_Send<Worker>)->Name("send/direct");
BENCHMARK(BM_Send<Level2>)->Name("send/inherited");
BENCHMARK(BM_Send<Forwarder>)->Name("send/forwarded");

void BM_Responds(benchmark::State& state) {
    auto object = objc::make<Level2>();
    // Level2 gets twice: only through inheritance, so this check goes up the chain.
    for (auto _ : state) benchmark::DoNotOptimize(objc::responds(object, sel::twice));
}
BENCHMARK(BM_Responds)->Name("respondsToSelector");

}  // namespace
