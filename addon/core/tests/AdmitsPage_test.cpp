#include "addon/core/AdmitsPage.h"

#include <gtest/gtest.h>

namespace ovix {

namespace {

struct Case {
    const char* homepage;
    const char* page;
    bool admitted;
};

TEST(AdmitsPage, OwnPagesOnlyAndNoLookAlikes) {
    constexpr const char* kHome = "http://localhost:10101";
    const Case cases[] = {
        // Own pages, with paths, queries and fragments.
        {kHome, "http://localhost:10101", true},
        {kHome, "http://localhost:10101/", true},
        {kHome, "http://localhost:10101/setup", true},
        {kHome, "http://localhost:10101?x=1", true},
        {kHome, "http://localhost:10101#top", true},
        {kHome, "http://localhost:10101/list?x=1#y", true},
        {kHome, "http://LocalHost:10101/setup", false},
        {kHome, "HTTP://localhost:10101/setup", false},
        // Look-alike hosts, user information, other ports and schemes.
        {kHome, "http://localhost:10101.evil.example/", false},
        {kHome, "http://localhost.evil.example:10101/", false},
        {kHome, "http://evil.example/http://localhost:10101/", false},
        {kHome, "http://localhost:10101@evil.example/", false},
        {kHome, "http://user@localhost:10101/", false},
        {kHome, "http://localhost:10101\\@evil.example/", false},
        {kHome, "http://127.0.0.1:10101/setup", false},
        {kHome, "http://localhost:101010/", false},
        {kHome, "http://localhost:1010/", false},
        {kHome, "http://localhost/", false},
        {kHome, "http://localhost:99999999999/", false},
        {kHome, "https://localhost:10101/", false},
        {kHome, "file:///home/u/page.html", false},
        {kHome, "about:blank", false},
        {kHome, "", false},
        {kHome, " http://localhost:10101/", false},
        {kHome, "http://localhost:10101/a b", false},
        // Default ports by scheme.
        {"http://host", "http://host:80/x", true},
        {"http://host:80/", "http://host/x", true},
        {"https://host", "https://host:443/x", true},
        {"https://host", "https://host:80/x", false},
        // A configured path admits itself and what lies below it, nothing beside.
        {"http://h/app", "http://h/app", true},
        {"http://h/app", "http://h/app/x", true},
        {"http://h/app", "http://h/app?x", true},
        {"http://h/app", "http://h/app#x", true},
        {"http://h/app", "http://h/apple", false},
        {"http://h/app", "http://h/", false},
        {"http://h/app", "http://h/App/x", false},
        {"http://h/app/", "http://h/app/x", true},
        {"http://h/app/", "http://h/app", false},
        {"http://h/app?q=1", "http://h/app/x", true},
        {"http://h/app", "http://h/app/../secret", false},
        {"http://h/app", "http://h/app/%2E%2e/secret", false},
        {"http://[::1]:10101", "http://[::1]:10101/x", true},
        {"http://[::1]:10101", "http://[::2]:10101/x", false},
        // An empty or malformed homepage admits nothing.
        {"", "http://localhost:10101/", false},
        {"", "", false},
        {"", "about:blank", false},
        {"localhost:10101", "localhost:10101/x", false},
        {"http://user@h/", "http://user@h/x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdmitsPage(c.homepage, c.page), c.admitted) << '"' << c.homepage << "\" and \"" << c.page << '"';
}

}  // namespace

}  // namespace ovix
