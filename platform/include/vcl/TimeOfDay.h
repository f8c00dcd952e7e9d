#pragma once

#include <vcl/Export.h>

#include <ctime>
#include <string>
#include <string_view>

namespace vcl {

// The separator that a strftime pattern puts between its hour and minute fields: the first
// character of the literal text between them. A colon when the pattern has no such text or
// its first byte is not printable ASCII (our strings hold one byte per character).
TEXTCONSOLEKIT_EXPORT char TimeSeparatorOf(std::string_view TimeFormat);

// The time separator of the named locale's time format; "" names the locale that the
// environment chooses (LC_ALL, LC_TIME, LANG). A colon when the locale is not installed.
TEXTCONSOLEKIT_EXPORT char LocaleTimeSeparator(const std::string& LocaleName);

// The system's time separator, read from the environment's locale at the first call.
TEXTCONSOLEKIT_EXPORT char TimeSeparator();

// Time as hh:mm:ss, hours 00 to 23, each field two digits, joined by TimeSeparator().
TEXTCONSOLEKIT_EXPORT std::string FormatTimeOfDay(const std::tm& Time);

// The local time of day now, formatted by FormatTimeOfDay.
TEXTCONSOLEKIT_EXPORT std::string CurrentTimeOfDay();

} // namespace vcl
