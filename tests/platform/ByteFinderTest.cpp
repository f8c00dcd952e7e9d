#include <vcl/ByteFinder.h>

#include <gtest/gtest.h>

#include <cctype>

#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace vcl;

ByteFinder::TFold AsciiCaseFold() {
    ByteFinder::TFold fold;
    for (std::size_t c = 0; c < fold.size(); ++c)
        fold[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return fold;
}

std::string Folded(std::string Text) {
    for (char& c : Text)
        c = static_cast<char>(AsciiCaseFold()[static_cast<unsigned char>(c)]);
    return Text;
}

std::string Upper(std::string Text) {
    for (char& c : Text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Text;
}

// The scan skips 64 starts at a time, tests 32 at a time and the rest one by one: the needle is put
// at every start of texts of every length around two blocks, in either case, alone or with a second
// one a little after it (in the same block), and must be found where a plain search of the
// folded text finds it. The texts are of a byte the needle lacks, or of near misses: the needle
// but for its last byte, over and over, so that every probed byte but one is in place.
TEST(ByteFinder, FindsTheFirstAndLastOccurrenceAtEveryStart) {
    for (const std::string needle : {"q", "xq", "the", "zebra-crossing"}) {
        const ByteFinder finder(needle, AsciiCaseFold());
        for (std::size_t length = 0; length <= 160; ++length)
            for (std::size_t at = 0; at + needle.size() <= length; ++at)
                for (const bool second : {false, true})
                    for (const bool nearMisses : {false, true}) {
                        std::string text(length, 'e');
                        if (nearMisses)
                            for (std::size_t i = 0; i < length; ++i)
                                text[i] = i % needle.size() + 1 == needle.size()
                                              ? '.'
                                              : needle[i % needle.size()];
                        text.replace(at, needle.size(), at % 2 ? needle : Upper(needle));
                        const std::size_t next = at + needle.size() + 3;
                        if (second && next + needle.size() <= length)
                            text.replace(next, needle.size(), needle);
                        const std::string folded = Folded(text);
                        for (const std::size_t from : {std::size_t{0}, at, at + 1})
                            EXPECT_EQ(finder.First(text, from), folded.find(needle, from))
                                << needle << " in " << text << " from " << from;
                        EXPECT_EQ(finder.Last(text), folded.rfind(needle))
                            << needle << " in " << text;
                    }
    }
}

TEST(ByteFinder, ComparesThroughTheFoldOnly) {
    ByteFinder::TFold identity;
    for (std::size_t c = 0; c < identity.size(); ++c)
        identity[c] = static_cast<unsigned char>(c);
    const std::string text = std::string(40, '.') + "Needle needle";
    EXPECT_EQ(ByteFinder("needle", identity).First(text, 0), 47u);
    EXPECT_EQ(ByteFinder("needle", AsciiCaseFold()).First(text, 0), 40u);
    EXPECT_EQ(ByteFinder("needle", identity).Last(text.substr(0, 46)), std::string::npos);
    EXPECT_EQ(ByteFinder().First(text, 0), std::string::npos);
    EXPECT_EQ(ByteFinder().Last(text), std::string::npos);
}

TEST(ByteFinder, RefusesAFoldThatMapsMoreThanTwoBytesOntoOneOfTheNeedle) {
    ByteFinder::TFold fold = AsciiCaseFold();
    fold['@'] = 'a';
    EXPECT_THROW(ByteFinder("a", fold), std::invalid_argument);
    EXPECT_NO_THROW(ByteFinder("b", fold));
}

} // namespace
