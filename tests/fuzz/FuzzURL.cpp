// URL text in: the URL parser and the sign-in service's callback matcher. A parsed URL gives back its
// text and its parts; a URL that the sign-in service accepts is really the callback (or its restart
// request) of the sign-in in progress. The text "STATE" in the input stands for that sign-in's state,
// so that the fuzzer reaches the matcher's later checks.

#include "FuzzSupport.h"

#include "foundation/PercentEncoding.h"
#include "services/signin/SignInService.h"

#include <glog/logging.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using foundation::NSURL;
using services::SignInService;

constexpr std::string_view kCallback = "tarnwick://signin/callback";
constexpr std::string_view kStatePlaceholder = "STATE";

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The values of the query's parameters named `name`, decoded as a form is.
std::vector<std::string> parameters(std::string_view query, std::string_view name) {
    std::vector<std::string> values;
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        std::size_t eq = pair.find('=');
        auto decode = [](std::string_view t) { return foundation::percentDecode(t, foundation::PlusAsSpace::Yes); };
        if (decode(pair.substr(0, eq)) == name) values.push_back(eq == std::string_view::npos ? "" : decode(pair.substr(eq + 1)));
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    return values;
}

// Whether the text is the callback URL of the sign-in with that state or its restart request, judged
// from the text alone: scheme and host as configured (in any case), nothing else in the authority,
// the same path (an encoded slash is no separator), and exactly one state, equal to the sign-in's.
bool isCallbackOrRestart(std::string_view text, const std::string& state) {
    std::string_view rest = text;
    if (rest.find('#') != std::string_view::npos) rest = rest.substr(0, rest.find('#'));
    std::string_view query;
    if (std::size_t q = rest.find('?'); q != std::string_view::npos) query = rest.substr(q + 1), rest = rest.substr(0, q);
    std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos || lower(rest.substr(0, colon)) != "tarnwick") return false;
    rest = rest.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return false;
    rest = rest.substr(2);
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos || lower(rest.substr(0, slash)) != "signin") return false;
    std::string_view path = rest.substr(slash);
    if (lower(path).find("%2f") != std::string::npos) return false;
    std::string decoded = foundation::percentDecode(path);
    if (decoded != "/callback" && decoded != "/callback/restart") return false;
    auto states = parameters(query, "state");
    return states.size() == 1 && states[0] == state;
}

void checkParsedURL(std::string_view text) {
    auto url = NSURL::URLWithString(text);
    if (!url) return;
    fuzz::check(url->absoluteString() == text, "the URL does not give back its text");
    fuzz::check(!url->scheme().empty() && text.substr(0, url->scheme().size() + 1) == url->scheme() + ":", "the scheme is not the text's");
    fuzz::check(text.find(url->host()) != std::string_view::npos, "a host that the text does not hold");
    auto again = NSURL::URLWithString(url->absoluteString());
    fuzz::check(again && again->isEqual(*url) && again->host() == url->host() && again->query() == url->query() &&
                    again->percentEncodedPath() == url->percentEncodedPath(),
                "the URL reads differently from its own text");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FLAGS_minloglevel = google::GLOG_FATAL;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    checkParsedURL(input);

    SignInService service(SignInService::Configuration{NSURL::URLWithString(kCallback),
                                                       NSURL::URLWithString("https://signin.tarnwick.example/authorize")});
    std::vector<SignInService::Outcome> outcomes;
    auto started = service.start([&](const SignInService::Outcome& outcome) { outcomes.push_back(outcome); });
    fuzz::check(bool(started), "the sign-in did not start");
    auto states = parameters(started.value().substr(started.value().find('?') + 1), "state");
    fuzz::check(states.size() == 1 && states[0].size() == 32, "the authorization URL has no state: " + started.value());
    const std::string& state = states[0];

    std::string text = replaceAll(std::string(input), kStatePlaceholder, state);
    checkParsedURL(text);
    auto url = NSURL::URLWithString(text);
    bool accepted = service.handleURL(url);
    if (!accepted) {
        fuzz::check(outcomes.empty(), "a declined URL told the sign-in an outcome");
        fuzz::check(service.isSignInInProgress(), "a declined URL ended the sign-in");
        return 0;
    }
    fuzz::check(isCallbackOrRestart(text, state), "accepted a URL that is not the sign-in's callback: " + text);
    fuzz::check(outcomes.size() == 1, "an accepted URL told the sign-in no outcome or several");
    bool restart = foundation::percentDecode(url->percentEncodedPath()) == "/callback/restart";
    const auto& outcome = outcomes[0];
    if (restart) {
        fuzz::check(outcome.status == SignInService::Status::Restarted && service.isSignInInProgress(), "a restart request that did not restart");
    } else {
        fuzz::check(!service.isSignInInProgress(), "a callback that did not end the sign-in");
        auto codes = parameters(url->query(), "code");
        bool success = codes.size() == 1 && !codes[0].empty();
        fuzz::check(outcome.status == (success ? SignInService::Status::Success : SignInService::Status::Failure),
                    "the callback's outcome does not follow its code: " + text);
        if (success) fuzz::check(outcome.code == codes[0], "the code is not the callback's");
    }
    return 0;
}
