#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <support/url.hpp>

namespace {

using support::url::HostKind;

struct Expected {
    std::optional<HostKind> kind;  // nullopt: no host
    std::string host;
    std::optional<std::uint16_t> port = std::nullopt;
};

void check(const std::string& input, const Expected& expected) {
    SCOPED_TRACE(input);
    const auto url = support::url::parse(input);
    ASSERT_TRUE(url.has_value()) << url.error().message();
    if (!expected.kind) {
        EXPECT_FALSE(url->host.has_value()) << url->host->text;
        return;
    }
    ASSERT_TRUE(url->host.has_value());
    EXPECT_EQ(url->host->kind, *expected.kind);
    EXPECT_EQ(url->host->text, expected.host);
    EXPECT_EQ(url->port, expected.port);
}

TEST(UrlHost, Domains) {
    const std::vector<std::pair<std::string, Expected>> cases = {
        {"https://youtrack.example.com", {HostKind::domain, "youtrack.example.com"}},
        {"HTTPS://Acme.EXAMPLE.com/path", {HostKind::domain, "acme.example.com"}},
        {"https://user:pass@host.example.com:8443/p?q#f", {HostKind::domain, "host.example.com", 8443}},
        {"https://a@b@c.example.com", {HostKind::domain, "c.example.com"}},
        {"https://h.example.com:443/", {HostKind::domain, "h.example.com"}},  // the default port is dropped
        {"http://h.example.com:0443", {HostKind::domain, "h.example.com", 443}},
        {"http://h.example.com:/x", {HostKind::domain, "h.example.com"}},
        {"  https://spaced.example.com \n", {HostKind::domain, "spaced.example.com"}},
        {"https://ta\tb.exa\nmple.com", {HostKind::domain, "tab.example.com"}},
        {"http:no-slashes.example.com", {HostKind::domain, "no-slashes.example.com"}},
        {"http:\\\\back.example.com\\x", {HostKind::domain, "back.example.com"}},
        {"https://ex%61mple.com", {HostKind::domain, "example.com"}},
        {"https://bücher.example.com", {HostKind::domain, "xn--bcher-kva.example.com"}},
        {"https://BÜCHER.example.com", {HostKind::domain, "xn--bcher-kva.example.com"}},
        {"https://xn--bcher-kva.example.com", {HostKind::domain, "xn--bcher-kva.example.com"}},
        {"https://例え.テスト", {HostKind::domain, "xn--r8jz45g.xn--zckzah"}},
        {"https://example\u3002com", {HostKind::domain, "example.com"}},
        {"https://-edge-.example.com", {HostKind::domain, "-edge-.example.com"}},
        {"https://under_score.example.com", {HostKind::domain, "under_score.example.com"}},
        {"https://trailing.example.com.", {HostKind::domain, "trailing.example.com."}},
        {"file://server/share", {HostKind::domain, "server"}},
        {"https:///three-slashes.example.com/x", {HostKind::domain, "three-slashes.example.com"}},
        {"foo://Mixed.Case/x", {HostKind::domain, "Mixed.Case"}},
        {"foo://h.example:99/x", {HostKind::domain, "h.example", 99}},
    };
    for (const auto& [input, expected] : cases) {
        check(input, expected);
    }
}

TEST(UrlHost, Ipv4InEveryForm) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://127.0.0.1", "127.0.0.1"},      {"http://127.1", "127.0.0.1"},
        {"http://127.0.1", "127.0.0.1"},        {"http://2130706433", "127.0.0.1"},
        {"http://0x7f.0.0.1", "127.0.0.1"},     {"http://0X7F000001", "127.0.0.1"},
        {"http://0177.0.0.1", "127.0.0.1"},     {"http://0x.0.0.0", "0.0.0.0"},
        {"http://192.168.0.1.", "192.168.0.1"}, {"http://255.255.255.255:8080", "255.255.255.255"},
        {"http://1.2.3.0x10", "1.2.3.16"},      {"http://%31%32%37.0.0.1", "127.0.0.1"},
    };
    for (const auto& [input, address] : cases) {
        check(input, {HostKind::ipv4, address,
                      input.ends_with(":8080") ? std::optional<std::uint16_t>(8080) : std::nullopt});
    }
}

TEST(UrlHost, Ipv6Compressed) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://[::1]", "[::1]"},
        {"http://[::]", "[::]"},
        {"http://[2001:DB8:0:0:0:0:0:1]", "[2001:db8::1]"},
        {"http://[2001:db8:0:0:1:0:0:1]", "[2001:db8::1:0:0:1]"},
        {"http://[1:0:0:2:0:0:0:3]", "[1:0:0:2::3]"},
        {"http://[0:0:1:0:0:0:0:0]", "[0:0:1::]"},
        {"http://[1:2:3:4:5:6:7:8]", "[1:2:3:4:5:6:7:8]"},
        {"http://[1:0:2:3:4:5:6:7]", "[1:0:2:3:4:5:6:7]"},
        {"http://[::ffff:192.168.1.1]", "[::ffff:c0a8:101]"},
        {"http://[0001:0002::00ff]", "[1:2::ff]"},
        {"foo://[::1]/x", "[::1]"},
    };
    for (const auto& [input, address] : cases) {
        check(input, {HostKind::ipv6, address});
    }
    check("http://[::1]:8080/", {HostKind::ipv6, "[::1]", 8080});
}

TEST(UrlHost, NoHost) {
    for (const std::string input :
         {"mailto:someone@example.com", "file:///etc/hosts", "file:/etc/hosts", "file://localhost/etc/hosts",
          "file://C:/x", "urn:isbn:123", "foo:///path", "foo:"}) {
        check(input, {std::nullopt, ""});
    }
}

TEST(UrlHost, Failures) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "relative URL without a base"},
        {"youtrack.example.com", "relative URL without a base"},
        {"/relative/path", "relative URL without a base"},
        {"1http://x.example.com", "relative URL without a base"},
        {"ht tp://x.example.com", "relative URL without a base"},
        {"http://", "empty host"},
        {"https://?query", "empty host"},
        {"https://#fragment", "empty host"},
        {"http://user@", "empty host"},
        {"http://:8080", "empty host"},
        {"http://host.example.com:99999", "invalid port number"},
        {"http://host.example.com:8a", "invalid port number"},
        {"http://exa mple.com", "invalid domain character"},
        {"http://ex<ample.com", "invalid domain character"},
        {"http://ex%25ample.com", "invalid domain character"},
        {"http://ex%00ample.com", "invalid domain character"},
        {"http://ex%ffample.com", "invalid international domain name"},
        {"foo://ex ample/x", "invalid domain character"},
        {"http://256.0.0.1", "invalid IPv4 address"},
        {"http://1.2.3.4.5", "invalid IPv4 address"},
        {"http://1.256.0.0.0", "invalid IPv4 address"},
        {"http://4294967296", "invalid IPv4 address"},
        {"http://foo.09", "invalid IPv4 address"},
        {"http://foo.0x", "invalid IPv4 address"},
        {"http://[::1", "invalid IPv6 address"},
        {"http://[1::2::3]", "invalid IPv6 address"},
        {"http://[1:2:3:4:5:6:7:8:9]", "invalid IPv6 address"},
        {"http://[12345::]", "invalid IPv6 address"},
        {"http://[::1.2.3]", "invalid IPv6 address"},
        {"http://[::01.2.3.4]", "invalid IPv6 address"},
        {"http://[g::]", "invalid IPv6 address"},
    };
    for (const auto& [input, message] : cases) {
        SCOPED_TRACE(input);
        const auto url = support::url::parse(input);
        ASSERT_FALSE(url.has_value()) << (url->host ? url->host->text : "(no host)");
        EXPECT_EQ(url.error().chain, std::vector<std::string>{message});
    }
}

TEST(UrlScheme, LowerCased) {
    EXPECT_EQ(support::url::parse("HtTpS://x.example.com").value().scheme, "https");
    EXPECT_EQ(support::url::parse("git+SSH://x.example.com").value().scheme, "git+ssh");
}

TEST(UrlWithoutPassword, HidesOnlyThePassword) {
    const struct {
        std::string url;
        std::string shown;
    } cases[] = {
        {"http://alice:s3cret@host", "http://alice:***@host"},
        {"https://alice:s3cret@yt.example.com:8443/youtrack/api/x?q=a:b@c#f",
         "https://alice:***@yt.example.com:8443/youtrack/api/x?q=a:b@c#f"},
        // The host begins after the last '@' of the authority.
        {"http://alice:p@ss:w@rd@host/x", "http://alice:***@host/x"},
        {"alice:s3cret@host/api", "alice:***@host/api"},
        {"http://alice@host/x", "http://alice@host/x"},
        {"http://alice:@host", "http://alice:@host"},
        {"http://host/x?next=http://bob:pw@other", "http://host/x?next=http://bob:pw@other"},
        {"http://[::1]:8080/x", "http://[::1]:8080/x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(support::url::without_password(c.url), c.shown);
    }
}

TEST(UrlAsciiHost, InternationalDomainsBecomePunycodeAndTheRestIsKept) {
    const struct {
        std::string host;
        std::string ascii;
    } cases[] = {
        {"bücher.example.com", "xn--bcher-kva.example.com"},
        {"BÜCHER.Example.com", "xn--bcher-kva.example.com"},
        {"例え.テスト", "xn--r8jz45g.xn--zckzah"},
        {"example\u3002com", "example.com"},
        // ASCII hosts are what the request names already, spelling included.
        {"Tracker.Example.com", "Tracker.Example.com"},
        {"xn--bcher-kva.example.com", "xn--bcher-kva.example.com"},
        {"127.0.0.1", "127.0.0.1"},
        {"[::1]", "[::1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const auto ascii = support::url::ascii_host(c.host);
        ASSERT_TRUE(ascii.has_value()) << ascii.error().message();
        EXPECT_EQ(*ascii, c.ascii);
    }
    for (const std::string bad : {"b\xc3.example.com", "\u0301x.example.com"}) {
        SCOPED_TRACE(bad);
        const auto ascii = support::url::ascii_host(bad);
        ASSERT_FALSE(ascii.has_value()) << *ascii;
        EXPECT_EQ(ascii.error().message(), "invalid international domain name");
    }
}

TEST(UrlEncodeUnsafeBytes, EncodesSpacesControlsAndNonAsciiOnly) {
    const struct {
        std::string url;
        std::string sent;
    } cases[] = {
        {"/api/files/8-1?sign=abc&updated=17", "/api/files/8-1?sign=abc&updated=17"},
        {"/api/files/my notes.txt", "/api/files/my%20notes.txt"},
        {"/api/files/Grüße.txt?name=ä b", "/api/files/Gr%C3%BC%C3%9Fe.txt?name=%C3%A4%20b"},
        {std::string("/a\tb\nc\x7f"
                     "\x00"
                     "d",
                     9),
         "/a%09b%0Ac%7F%00d"},
        {"/\xff\x80", "/%FF%80"},
        // Encoded bytes, reserved characters and a stray '%' stay as they are.
        {"/a%20b/%C3%BC?x=%41&y=100%", "/a%20b/%C3%BC?x=%41&y=100%"},
        {"/p;q=1/r,s?t=[u]&v={w}|\"x\"#frag", "/p;q=1/r,s?t=[u]&v={w}|\"x\"#frag"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(support::url::encode_unsafe_bytes(c.url), c.sent);
    }
}

}  // namespace

TEST(UrlBase, TrailingSlashesAreDropped) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"https://h.example.com", "https://h.example.com"},
        {"https://h.example.com/", "https://h.example.com"},
        {"https://h.example.com/youtrack//", "https://h.example.com/youtrack"},
        {"///", ""},
        {"", ""},
    };
    for (const auto& [text, base] : cases) {
        SCOPED_TRACE(std::string(text));
        EXPECT_EQ(support::url::without_trailing_slashes(text), base);
    }
}
