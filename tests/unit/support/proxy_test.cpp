#include <support/proxy.hpp>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using support::proxy::Destination;

using Env = std::map<std::string, std::string, std::less<>>;

support::proxy::EnvLookup lookup_in(const Env& env) {
    return [&env](std::string_view name) -> std::optional<std::string> {
        const auto found = env.find(name);
        if (found == env.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

const Destination k_https_tracker{"https", "tracker.example.com", 443};
const Destination k_http_tracker{"http", "tracker.example.com", 80};

TEST(ProxyFor, ChoosesVariableByScheme) {
    struct Case {
        const char* name;
        Env env;
        Destination destination;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"nothing set", {}, k_https_tracker, std::nullopt},
        {"https uses HTTPS_PROXY",
         {{"HTTPS_PROXY", "http://s:1"}, {"HTTP_PROXY", "http://p:1"}},
         k_https_tracker,
         "http://s:1"},
        {"http uses HTTP_PROXY",
         {{"HTTPS_PROXY", "http://s:1"}, {"HTTP_PROXY", "http://p:1"}},
         k_http_tracker,
         "http://p:1"},
        {"https ignores HTTP_PROXY", {{"HTTP_PROXY", "http://p:1"}}, k_https_tracker, std::nullopt},
        {"upper case before lower case",
         {{"HTTPS_PROXY", "http://upper:1"}, {"https_proxy", "http://lower:1"}},
         k_https_tracker,
         "http://upper:1"},
        {"lower case alone", {{"https_proxy", "http://lower:1"}}, k_https_tracker, "http://lower:1"},
        {"blank upper case falls through",
         {{"HTTPS_PROXY", "  "}, {"https_proxy", "http://lower:1"}},
         k_https_tracker,
         "http://lower:1"},
        {"value is trimmed", {{"HTTPS_PROXY", " http://s:1\n"}}, k_https_tracker, "http://s:1"},
        {"ALL_PROXY as fallback", {{"ALL_PROXY", "socks5://a:1"}}, k_https_tracker, "socks5://a:1"},
        {"all_proxy for http", {{"all_proxy", "socks5://a:1"}}, k_http_tracker, "socks5://a:1"},
        {"scheme variable before ALL_PROXY",
         {{"ALL_PROXY", "http://a:1"}, {"https_proxy", "http://s:1"}},
         k_https_tracker,
         "http://s:1"},
        {"scheme in any case",
         {{"HTTPS_PROXY", "http://s:1"}},
         {"HTTPS", "tracker.example.com", 443},
         "http://s:1"},
        {"REQUEST_METHOD hides HTTP_PROXY",
         {{"REQUEST_METHOD", "GET"}, {"HTTP_PROXY", "http://p:1"}},
         k_http_tracker,
         std::nullopt},
        {"REQUEST_METHOD hides http_proxy too",
         {{"REQUEST_METHOD", ""}, {"http_proxy", "http://p:1"}},
         k_http_tracker,
         std::nullopt},
        {"REQUEST_METHOD leaves ALL_PROXY",
         {{"REQUEST_METHOD", "GET"}, {"HTTP_PROXY", "http://p:1"}, {"ALL_PROXY", "http://a:1"}},
         k_http_tracker,
         "http://a:1"},
        {"REQUEST_METHOD leaves HTTPS_PROXY",
         {{"REQUEST_METHOD", "GET"}, {"HTTPS_PROXY", "http://s:1"}},
         k_https_tracker,
         "http://s:1"},
        {"NO_PROXY exempts",
         {{"HTTPS_PROXY", "http://s:1"}, {"NO_PROXY", "example.com"}},
         k_https_tracker,
         std::nullopt},
        {"no_proxy exempts",
         {{"HTTPS_PROXY", "http://s:1"}, {"no_proxy", "example.com"}},
         k_https_tracker,
         std::nullopt},
        {"NO_PROXY before no_proxy",
         {{"HTTPS_PROXY", "http://s:1"}, {"NO_PROXY", "other.org"}, {"no_proxy", "example.com"}},
         k_https_tracker,
         "http://s:1"},
        {"NO_PROXY for another host",
         {{"HTTPS_PROXY", "http://s:1"}, {"NO_PROXY", "other.org"}},
         k_https_tracker,
         "http://s:1"},
        {"NO_PROXY exempts from ALL_PROXY",
         {{"ALL_PROXY", "http://a:1"}, {"NO_PROXY", "*"}},
         k_http_tracker,
         std::nullopt},
        {"other schemes never proxied",
         {{"ALL_PROXY", "http://a:1"}},
         {"ftp", "tracker.example.com", 21},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(support::proxy::proxy_for(c.destination, lookup_in(c.env)), c.expected);
    }
}

TEST(NoProxyMatches, EntriesOfEveryForm) {
    struct Case {
        const char* no_proxy;
        Destination destination;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"", k_https_tracker, false},
        {" , ,", k_https_tracker, false},
        {"*", k_https_tracker, true},
        {"other.org, *", k_https_tracker, true},
        {"tracker.example.com", k_https_tracker, true},
        {"example.com", k_https_tracker, true},
        {".example.com", k_https_tracker, true},
        {"*.example.com", k_https_tracker, true},
        {".example.com", {"https", "example.com", 443}, true},
        {"ample.com", k_https_tracker, false},
        {"tracker.example.com.evil", k_https_tracker, false},
        {"sub.tracker.example.com", k_https_tracker, false},
        {"EXAMPLE.com", {"https", "Tracker.Example.COM.", 443}, true},
        {"other.org , example.com ", k_https_tracker, true},
        {"example.com:443", k_https_tracker, true},
        {"example.com:8443", k_https_tracker, false},
        {"example.com:", k_https_tracker, false},
        {"example.com:99999", k_https_tracker, false},
        {"localhost", {"http", "localhost", 8080}, true},
        {"127.0.0.1", {"http", "127.0.0.1", 8080}, true},
        {"127.0.0.1:8080", {"http", "127.0.0.1", 8080}, true},
        {"127.0.0.1:9090", {"http", "127.0.0.1", 8080}, false},
        {"127.0.0.2", {"http", "127.0.0.1", 8080}, false},
        {"0.0.1", {"http", "127.0.0.1", 8080}, false},
        {"127.0.0.0/8", {"http", "127.4.5.6", 80}, true},
        {"10.0.0.0/8", {"http", "127.4.5.6", 80}, false},
        {"192.168.1.0/25", {"http", "192.168.1.127", 80}, true},
        {"192.168.1.0/25", {"http", "192.168.1.128", 80}, false},
        {"0.0.0.0/0", {"http", "8.8.8.8", 80}, true},
        {"10.0.0.0/33", {"http", "10.0.0.1", 80}, false},
        {"10.0.0.0/8", {"http", "ten.example.com", 80}, false},
        {"::1", {"http", "[::1]", 80}, true},
        {"[::1]", {"http", "::1", 80}, true},
        {"[::1]:80", {"http", "[::1]", 80}, true},
        {"[::1]:81", {"http", "[::1]", 80}, false},
        {"fe80::/10", {"http", "[fe80::1]", 80}, true},
        {"fe80::/10", {"http", "[fec0::1]", 80}, false},
        {"127.0.0.1", {"http", "[::1]", 80}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.no_proxy) + " vs " + c.destination.host + ":" +
                     std::to_string(c.destination.port));
        EXPECT_EQ(support::proxy::no_proxy_matches(c.no_proxy, c.destination), c.expected);
    }
}

}  // namespace
