// The whole host, as its users run it: the built app package as a process, fed an OS event session on
// standard input, its transcript written to a file. A run launches once per process (the analytics
// client is configured once per process), so each iteration is one process.
//
//   launch/tiny      a few-line bundle, empty session
//   launch/5MB       a generated bundle of about 5 MB in the shape a bundler emits, empty session
//   route/openURL    openURL lines into one JS "url" listener; events_per_s leaves the launch out
//                    (the same package's empty session is timed in the same iteration and subtracted)

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kRouteBundle = R"(var n = 0;
host.registerEntryModule('main', function (props) { console.log('props ' + JSON.stringify(props)); });
host.addListener('url', function (e) { n++; if (e.url.length < 5) console.log('short'); });
)";

// A copy of the built app package in a temporary folder, with its own bundle and sessions.
class Package {
public:
    explicit Package(const std::string& bundle) {
        root_ = fs::temp_directory_path() / ("tarnwick-bench-" + std::to_string(::getpid()) + "-" + std::to_string(made_++));
        fs::remove_all(root_);
        fs::create_directories(root_);
        fs::copy(TARNWICK_APP_DIR, root_ / "Tarnwick.app", fs::copy_options::recursive);
        std::ofstream(root_ / "Tarnwick.app" / "main.jsbundle", std::ios::binary) << bundle;
        std::ofstream(root_ / "empty.jsonl");
    }
    ~Package() { fs::remove_all(root_); }

    fs::path session(const std::string& name, const std::string& lines) const {
        fs::path path = root_ / name;
        std::ofstream(path, std::ios::binary) << lines;
        return path;
    }
    fs::path emptySession() const { return root_ / "empty.jsonl"; }

    // Runs the executable on a session and answers its wall time in seconds. Throws when it fails.
    double run(const fs::path& session) const {
        std::string executable = (root_ / "Tarnwick.app" / "Tarnwick").string();
        std::string transcript = (root_ / "transcript.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, session.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, transcript.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {executable.data(), nullptr};
        auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) throw std::runtime_error("cannot start " + executable);
        int status = 0;
        waitpid(pid, &status, 0);
        auto end = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(executable + " failed on " + session.string());
        return std::chrono::duration<double>(end - start).count();
    }

private:
    static inline int made_ = 0;
    fs::path root_;
};

// About `megabytes` MB of small modules, then the entry module's registration.
std::string generatedBundle(double megabytes) {
    std::string text = "var __modules = {};\nfunction __define(id, f) { __modules[id] = f; }\n";
    for (int i = 0; text.size() < megabytes * 1e6; ++i) {
        std::string items;
        for (int k = 0; k < 12; ++k) items += (k ? ", " : "") + std::to_string((i * 7 + k) % 97);
        std::string n = std::to_string(i);
        text += "__define(" + n + ", function (exports, require) {\n  var items = [" + items + "];\n  function render_" + n +
                "(props) { return items.map(function (v) { return v + (props.n || 0); }).join('-'); }\n"
                "  exports.name = 'screen_" + n + "'; exports.render = render_" + n + ";\n});\n";
    }
    text += "host.registerEntryModule('main', function (props) {\n"
            "  var e = {}; __modules[0](e, null); console.log('props ' + JSON.stringify(props) + ' ' + e.render({n: 1}));\n});\n";
    return text;
}

void launch(benchmark::State& state, const std::string& bundle) {
    Package package(bundle);
    for (auto _ : state) {
        try {
            state.SetIterationTime(package.run(package.emptySession()));
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    state.counters["bundle_bytes"] = static_cast<double>(bundle.size());
}

void BM_LaunchTiny(benchmark::State& state) { launch(state, kRouteBundle); }
BENCHMARK(BM_LaunchTiny)->Name("launch/tiny")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Launch5MB(benchmark::State& state) { launch(state, generatedBundle(5)); }
BENCHMARK(BM_Launch5MB)->Name("launch/5MB")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Route(benchmark::State& state) {
    const auto events = state.range(0);
    Package package(kRouteBundle);
    std::string lines;
    for (int64_t i = 0; i < events; ++i) {
        lines += R"({"event": "openURL", "url": "tarnwick://item/)" + std::to_string(i) + R"(?ref=bench"})" "\n";
    }
    fs::path session = package.session("route.jsonl", lines);
    double routing = 0;
    for (auto _ : state) {
        try {
            double whole = package.run(session);
            routing += whole - package.run(package.emptySession());
            state.SetIterationTime(whole);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    const double routed = static_cast<double>(events) * static_cast<double>(state.iterations());
    if (routing > 0) {
        state.counters["events_per_s"] = routed / routing;
        state.counters["us_per_event"] = routing * 1e6 / routed;
    }
}
BENCHMARK(BM_Route)->Name("route/openURL")->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
