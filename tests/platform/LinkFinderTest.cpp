/*
 * Runs FindLinks over single lines of text and compares the whole list of links it returns, so an
 * extra link fails a case as much as a missing one. The cases cover places in source files, web
 * and file addresses, and look-alikes that must give an empty list.
 */
#include "LinkFinder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vcl::FindLinks;
using vcl::TTextLink;

struct LinkCase {
    const char* Name;
    std::string Line;
    // Start, length, target, line and column of each link, in order of appearance. A 0 stands for
    // a line or column the text does not give.
    std::vector<TTextLink> Expected;
};
void PrintTo(const LinkCase& C, std::ostream* Out) {
    *Out << C.Name;
}

class LinkForms : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkForms, AreFoundWithTheirTargetsLinesAndColumns) {
    EXPECT_EQ(FindLinks(GetParam().Line), GetParam().Expected);
}

// The length covers the numbers but the target does not: "./t.py:3" is 8 long with the target
// "./t.py". Closing punctuation stays outside, except a bracket opened within the address.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkForms,
    testing::Values(
        LinkCase{"compiler", "src/main.cpp:42:7: error: x", {{0, 17, "src/main.cpp", 42, 7}}},
        LinkCase{"line only", "./t.py:3 failed", {{0, 8, "./t.py", 3, 0}}},
        LinkCase{"absolute", "at /usr/include/a.h:120,", {{3, 20, "/usr/include/a.h", 120, 0}}},
        LinkCase{
            "no extension with a slash", "tests/Makefile:9:", {{0, 16, "tests/Makefile", 9, 0}}},
        LinkCase{"after a time stamp", "12:30:45 a.c:1", {{9, 5, "a.c", 1, 0}}},
        LinkCase{"https",
                 "see https://example.org/a?b=1.",
                 {{4, 25, "https://example.org/a?b=1", 0, 0}}},
        LinkCase{"http with a port", "(http://host:8080/x)", {{1, 18, "http://host:8080/x", 0, 0}}},
        LinkCase{
            "brackets it opened", "https://w.org/A_(b) x", {{0, 19, "https://w.org/A_(b)", 0, 0}}},
        LinkCase{"file address", "file:///tmp/r.txt", {{0, 17, "file:///tmp/r.txt", 0, 0}}},
        LinkCase{"two on a line", "a.c:1 b/c.h:2:3", {{0, 5, "a.c", 1, 0}, {6, 9, "b/c.h", 2, 3}}},
        LinkCase{"a time is no place", "at 12:30:45 done", {}},
        LinkCase{"a word is no place", "error:42 warning:7", {}},
        LinkCase{"a version is no place", "v 1.2:3", {}}, LinkCase{"no number", "a.c: error", {}},
        LinkCase{"a number too long", "a.c:12345678901", {}},
        LinkCase{"a scheme alone", "http:// x", {}}, LinkCase{"inside a word", "xhttp://a.b", {}},
        LinkCase{"another scheme", "ftp://a.b/c javascript:x", {}}));

} // namespace
