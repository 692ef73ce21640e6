#include "UIApplicationMain.h"

#include "objc/Class.h"

#include "RunLoop.h"
#include "Transcript.h"
#include "OSState.h"

#include "uikit/UIApplication.h"

#include "foundation/NSBundle.h"
#include "objc/Immortal.h"
#include "objc/NSException.h"

#include <glog/logging.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <string>
#include <typeinfo>

#include <unistd.h>

namespace uikit {

namespace {

std::string demangled(const char* name) {
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable ? readable : name;
    std::free(readable);
    return result;
}

// An exception that nothing caught ends the process as on the platform: its name and reason on standard
// error, then a non-zero status. Whatever the transcript had is flushed first.
[[noreturn]] void terminateOnUncaughtException() {
    std::string message = "*** Terminating app";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const objc::NSException& e) {
            message += " due to uncaught exception '" + e.name() + "', reason: '" + e.reason() + "'";
        } catch (const std::exception& e) {
            message += " due to uncaught exception '" + demangled(typeid(e).name()) + "', reason: '" + e.what() + "'";
        } catch (...) {
            message += " due to uncaught exception of unknown type";
        }
    } else {
        message += ": terminate called without an exception";
    }
    Transcript::writeHeldLines();
    std::cout.flush();
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

// Installed while the executable loads, before any class registration or load hook runs, so that an
// exception raised by load-time code or before UIApplicationMain ends the process the same way.
__attribute__((constructor(OBJC_LOAD_PRIORITY_CLASSES - 1))) void installTerminateHandler() {
    std::set_terminate(terminateOnUncaughtException);
}

// The platform's log lines go to standard error, every level, in one format, whatever the environment
// says: glog takes its defaults from GLOG_* variables, which could otherwise drop lines that the system
// must write or send them to standard output, into the transcript. Set while the executable loads, so
// that load-time code logs the same way.
__attribute__((constructor(OBJC_LOAD_PRIORITY_CLASSES - 1))) void configureLogging() {
    FLAGS_logtostderr = true;
    FLAGS_logtostdout = false;
    FLAGS_alsologtostderr = false;
    FLAGS_colorlogtostderr = false;
    FLAGS_colorlogtostdout = false;
    FLAGS_stderrthreshold = google::GLOG_INFO;
    FLAGS_minloglevel = google::GLOG_INFO;
    FLAGS_log_prefix = true;
    FLAGS_log_year_in_prefix = true;
    FLAGS_log_utc_time = false;
    FLAGS_v = 0;
}

void initializeLogging(int argc, char* argv[]) {
    static std::once_flag once;
    std::call_once(once, [&] {
        if (google::IsGoogleLoggingInitialized()) return;
        // glog keeps the pointer it is given, so it gets a copy that lives as long as the process.
        static const std::string programName = argc > 0 && argv && argv[0] ? argv[0] : "Tarnwick";
        google::InitGoogleLogging(programName.c_str());
    });
}

Ref<UIApplication> makeApplication(const Ref<NSString>& principalClassName) {
    if (!principalClassName) return objc::make<UIApplication>();
    const objc::Class* cls = objc::NSClassFromString(principalClassName->str());
    if (!cls) {
        objc::NSException::raise(objc::NSInvalidArgumentException,
                                 "Unable to instantiate the UIApplication subclass instance. No class named " +
                                     principalClassName->str() + " is loaded.");
    }
    if (!cls->isSubclassOfClass(UIApplication::class_())) {
        objc::NSException::raise(objc::NSInvalidArgumentException,
                                 "The principal class " + principalClassName->str() + " is not a UIApplication.");
    }
    return objc::cast<UIApplication>(cls->createInstance());
}

objc::id makeDelegate(const Ref<NSString>& delegateClassName) {
    // Without a delegate class there is no delegate: the application offers no event.
    if (!delegateClassName) return nullptr;
    const objc::Class* cls = objc::NSClassFromString(delegateClassName->str());
    if (!cls) {
        objc::NSException::raise(objc::NSInvalidArgumentException,
                                 "Unable to instantiate the UIApplication delegate instance. No class named " +
                                     delegateClassName->str() + " is loaded.");
    }
    return cls->createInstance();
}

// Closes the transcript whichever way the run ends, so that a handler called later writes nothing to a
// stream that may be gone.
struct CloseOnExit {
    std::shared_ptr<Transcript> transcript;
    Ref<UIApplication> application;
    ~CloseOnExit() {
        application->setRegistrationObserver(nullptr);
        transcript->close();
    }
};

}  // namespace

int UIApplicationArgc() { return foundation::HostContext::current().argc(); }

char** UIApplicationArgv() { return foundation::HostContext::current().argv(); }

namespace {

// The run's transcript is its context's while it lasts; what was there before comes back after.
struct TranscriptOfTheRun {
    OSState& state;
    std::shared_ptr<Transcript> previous;
    TranscriptOfTheRun(OSState& state, std::shared_ptr<Transcript> transcript)
        : state(state), previous(state.setTranscript(std::move(transcript))) {}
    ~TranscriptOfTheRun() { state.setTranscript(std::move(previous)); }
};

int runApplication(foundation::HostContext& context, int argc, char* argv[], Ref<NSString> principalClassName,
                   Ref<NSString> delegateClassName, LineReader& events, std::ostream& out) {
    foundation::HostContext::Scope current(context);
    context.setArguments(argc, argv);
    initializeLogging(argc, argv);

    // A package without a readable information property list still runs; the log names the file.
    const auto& info = foundation::NSBundle::mainBundle()->infoDictionaryResult();
    if (info.isError()) {
        LOG(ERROR) << "The main bundle's information property list cannot be used: " << info.error().message;
    } else {
        for (const std::string& key : info.value().refused) {
            LOG(WARNING) << foundation::PropertyList::refusedValueMessage(foundation::NSBundle::mainBundle()->bundlePath() + "/Info.plist", key);
        }
    }

    auto transcript = std::make_shared<Transcript>(out);
    TranscriptOfTheRun ofTheRun(OSState::of(context), transcript);

    Ref<UIApplication> application = makeApplication(principalClassName);
    UIApplication::setSharedApplication(application);
    CloseOnExit closeOnExit{transcript, application};
    application->setRegistrationObserver([transcript] { transcript->os("registerForRemoteNotifications requested"); });
    application->setDelegate(makeDelegate(delegateClassName));

    RunLoop runLoop(context, application, transcript);
    return runLoop.run(events);
}

}  // namespace

int UIApplicationMainWithStreams(foundation::HostContext& context, int argc, char* argv[], Ref<NSString> principalClassName,
                                 Ref<NSString> delegateClassName, std::istream& events, std::ostream& out) {
    LineReader lines(events);
    return runApplication(context, argc, argv, std::move(principalClassName), std::move(delegateClassName), lines, out);
}

int UIApplicationMain(int argc, char* argv[], Ref<NSString> principalClassName, Ref<NSString> delegateClassName) {
    // Standard input is read through its descriptor, in blocks; nothing else reads it.
    LineReader lines(STDIN_FILENO);
    // The context of the process's one run is never destroyed: a detached worker or a handler called
    // late may still reach it while exit runs.
    static objc::Immortal<foundation::HostContext> context(argc, argv);
    return runApplication(*context, argc, argv, std::move(principalClassName), std::move(delegateClassName), lines, std::cout);
}

}  // namespace uikit
