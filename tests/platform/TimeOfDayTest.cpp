/*
 * Tests how a time of day is formatted, how the separator is taken from a time format, and how it
 * is looked up for a named locale. The last test builds a locale of its own and points the
 * environment at it through ScopedEnvironment, which puts the old values back.
 */
#include <vcl/TimeOfDay.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(TimeOfDay, FormatsTwoDigitFieldsJoinedByTheSystemSeparator) {
    struct Case {
        int Hour, Minute, Second;
        const char* Digits;
    };
    // The separator depends on the system, so the expected text is built with it: 9, 5, 7 gives
    // 09, 05 and 07 around two separators.
    const std::string sep(1, vcl::TimeSeparator());
    for (Case c : {Case{0, 0, 0, "000000"}, Case{9, 5, 7, "090507"}, Case{23, 59, 59, "235959"}}) {
        std::tm time{};
        time.tm_hour = c.Hour;
        time.tm_min = c.Minute;
        time.tm_sec = c.Second;
        const std::string d = c.Digits;
        EXPECT_EQ(vcl::FormatTimeOfDay(time),
                  d.substr(0, 2) + sep + d.substr(2, 2) + sep + d.substr(4, 2));
    }
}

TEST(TimeOfDay, CurrentTimeIsTheLocalTimeOfDay) {
    std::time_t before = std::time(nullptr);
    std::string now = vcl::CurrentTimeOfDay();
    std::time_t after = std::time(nullptr);
    std::tm local{};
    bool matched = false;
    // The clock may tick between the calls, so any second from before to after is accepted.
    for (std::time_t t = before; t <= after; ++t)
        matched = matched || now == vcl::FormatTimeOfDay(*::localtime_r(&t, &local));
    EXPECT_TRUE(matched) << now;
}

TEST(TimeSeparator, IsTheTextBetweenHourAndMinuteFields) {
    struct Case {
        const char* Format;
        char Separator;
    };
    // A single character directly between the hour and minute fields counts, also with modifiers
    // as in %-H. A missing hour, another field in between or a multi-byte separator falls back to
    // a colon.
    for (Case c :
         {Case{"%H:%M:%S", ':'}, Case{"%H.%M.%S", '.'}, Case{"%I:%M:%S %p", ':'},
          Case{"%p %l.%M.%S", '.'}, Case{"%-H,%-M", ','}, Case{"%OH.%OM.%OS", '.'},
          Case{"%Hh%Mm%Ss", 'h'}, Case{"%d-%m %H.%M", '.'}, Case{"%T", ':'}, Case{"%r", ':'},
          Case{"%H%M%S", ':'}, Case{"%M.%S", ':'}, Case{"%H.%d %M", ':'},
          Case{"%H\xE7\x82\xB9%M", ':'}, Case{"", ':'}, Case{"%H.", ':'}, Case{"%", ':'}}) {
        EXPECT_EQ(vcl::TimeSeparatorOf(c.Format), c.Separator) << c.Format;
    }
}

TEST(TimeSeparator, IsAColonInTheCLocaleAndWithoutAnInstalledLocale) {
    EXPECT_EQ(vcl::LocaleTimeSeparator("C"), ':');
    EXPECT_EQ(vcl::LocaleTimeSeparator("POSIX"), ':');
    EXPECT_EQ(vcl::LocaleTimeSeparator("xx_NOWHERE.UTF-8"), ':');
}

// Sets an environment variable for its lifetime.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* Name, const std::string& Value)
        : FName(Name) {
        if (const char* saved = std::getenv(Name))
            FSaved = saved;
        ::setenv(Name, Value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        // An unset variable is removed again rather than left behind as an empty one.
        if (FSaved)
            ::setenv(FName, FSaved->c_str(), 1);
        else
            ::unsetenv(FName);
    }

private:
    const char* FName;
    std::optional<std::string> FSaved;
};

TEST(TimeSeparator, ComesFromTheLocaleThatTheEnvironmentNames) {
    // fi_FI writes times as 14.03.09; build it into a folder of our own.
    std::string dir = (fs::temp_directory_path() / "locales-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so dir holds the real folder name from here on.
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string command =
        "localedef -i fi_FI -f UTF-8 " + dir + "/fi_FI.UTF-8 >/dev/null 2>&1";
    const bool built = std::system(command.c_str()) == 0;
    char fromName = 0, fromEnvironment = 0;
    // The results leave this block in variables, so the environment is restored and the folder
    // removed before the skip can return.
    if (built) {
        ScopedEnvironment locales("LOCPATH", dir);
        ScopedEnvironment all("LC_ALL", "fi_FI.UTF-8");
        fromName = vcl::LocaleTimeSeparator("fi_FI.UTF-8");
        fromEnvironment = vcl::LocaleTimeSeparator("");
    }
    fs::remove_all(dir);
    if (!built)
        GTEST_SKIP() << "localedef cannot build fi_FI here";
    EXPECT_EQ(fromName, '.');
    EXPECT_EQ(fromEnvironment, '.');
}

} // namespace
