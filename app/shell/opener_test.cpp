/*
 * Runs the link check over two tables of URLs, one that must pass and one that must be refused. A
 * refused URL must also come back inside the exact refusal text, so a change of wording fails here
 * just as a change of rule does. Both loops print the URL on failure, so a broken row can be told
 * from its neighbours.
 */
#include "opener.h"

#include <gtest/gtest.h>

namespace zpos::shell {
namespace {

TEST(CheckOpenUrl, OpensChatAndSmsLinks) {
    const char* allowed[] = {
        "https://wa.me/919876543210?text=Bill%20BL%2F1%20total%20%E2%82%B9120.00",
        "https://wa.me/",
        "https://wa.me",
        "https://wa.me?text=hi",
        "https://wa.me#top",
        "HTTPS://WA.ME/919876543210",  // scheme and host are case-blind
        "https://Wa.Me/1",
        "sms:919876543210?body=Your%20dues%20are%20%E2%82%B9500.00",
        "sms:",
        "SMS:12345",
        "https://wa.me/1/@evil.com",  // after the host it is only a path
    };
    for (const char* url : allowed) EXPECT_TRUE(check_open_url(url).has_value()) << url;
}

TEST(CheckOpenUrl, RefusesEverythingElse) {
    const char* refused[] = {
        "",
        "https://wa.me.evil.com/",
        "https://evil.com/wa.me/",
        "https://evilwa.me/",
        "https://wa.me./",
        "https://user@wa.me/",
        "https://wa.me@evil.com/",
        "https://wa.me:443/",
        "https://wa.me:/",
        "https://wa.me\\@evil.com/",  // a browser reads the backslash as a slash
        "https://wa%2eme/",
        "https:///wa.me/",
        "https:wa.me/",
        "http://wa.me/919876543210",
        "https://api.whatsapp.com/send?phone=1",
        "https://example.com/",
        "mailto:shop@example.com",
        "tel:+919876543210",
        "smsto:123",
        "sm:123",
        "javascript:alert(1)",
        "file:///etc/passwd",
        "data:text/html,hi",
        "zpos://app/",
        " https://wa.me/1",
        "https://wa.me/1 ",
        "https://wa.me\t.evil.com/",
        "https://wa.me\n/1",
        "sms:1\x7f",
        "sms:1?body=two words",
    };
    for (const char* url : refused) {
        const auto answer = check_open_url(url);
        // Stops before error() is read from an answer that holds a value, which is undefined.
        ASSERT_FALSE(answer.has_value()) << url;
        EXPECT_EQ(answer.error(), std::string("not allowed to open url ") + url);
    }
}

}  // namespace
}  // namespace zpos::shell
