/*
 * Formats a time of day as two-digit hours, minutes and seconds, taking only the separator from
 * the locale. The separator is the character that follows an hour field in the locale's time
 * format when minutes are the next field, and ':' where there is no such character. It is looked
 * up once per process, so later locale changes have no effect on it.
 */
#include <vcl/TimeOfDay.h>

#include <langinfo.h>
#include <locale.h>

#include <cstdio>

namespace vcl {

namespace {

constexpr char DefaultSeparator = ':';

bool IsHourField(char Conversion) {
    return Conversion == 'H' || Conversion == 'I' || Conversion == 'k' || Conversion == 'l';
}

// Position of the conversion character of the field starting at the '%' at Percent: glibc's
// flags, a width and the E or O modifier may come between.
std::size_t ConversionAt(std::string_view Format, std::size_t Percent) {
    std::size_t at = Percent + 1;
    while (at < Format.size() &&
           std::string_view("_-0^#").find(Format[at]) != std::string_view::npos)
        ++at;
    while (at < Format.size() && Format[at] >= '0' && Format[at] <= '9')
        ++at;
    if (at < Format.size() && (Format[at] == 'E' || Format[at] == 'O'))
        ++at;
    return at;
}

} // namespace

// In "%H.%M" the hour field ends at 2 and the minutes start at 3, so the '.' at 2 is returned.
// "%H%M" has nothing between the two and falls back to ':'.
char TimeSeparatorOf(std::string_view TimeFormat) {
    std::size_t hourEnd = std::string_view::npos;
    for (std::size_t at = TimeFormat.find('%'); at < TimeFormat.size();
         at = TimeFormat.find('%', at)) {
        std::size_t conversion = ConversionAt(TimeFormat, at);
        if (conversion >= TimeFormat.size())
            break;
        char field = TimeFormat[conversion];
        if (field == 'M' && hourEnd != std::string_view::npos && hourEnd < at) {
            // A byte outside printable ASCII may be just part of a longer character, which a
            // single char cannot carry.
            auto first = static_cast<unsigned char>(TimeFormat[hourEnd]);
            return first >= 0x20 && first < 0x7f ? static_cast<char>(first) : DefaultSeparator;
        }
        // A different field in between clears the hour, so only neighbouring hour and minute
        // fields count.
        hourEnd = IsHourField(field) ? conversion + 1 : std::string_view::npos;
        at = conversion + 1;
    }
    return DefaultSeparator;
}

char LocaleTimeSeparator(const std::string& LocaleName) {
    locale_t locale = ::newlocale(LC_TIME_MASK, LocaleName.c_str(), locale_t(0));
    if (locale == locale_t(0))
        return DefaultSeparator;
    // Read before the locale is freed, since the format string belongs to it.
    char separator = TimeSeparatorOf(::nl_langinfo_l(T_FMT, locale));
    ::freelocale(locale);
    return separator;
}

char TimeSeparator() {
    static const char separator = LocaleTimeSeparator("");
    return separator;
}

std::string FormatTimeOfDay(const std::tm& Time) {
    char text[40];
    char separator = TimeSeparator();
    int size = std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", Time.tm_hour, separator,
                             Time.tm_min, separator, Time.tm_sec);
    return std::string(text, static_cast<std::size_t>(size));
}

std::string CurrentTimeOfDay() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return FormatTimeOfDay(local);
}

} // namespace vcl
