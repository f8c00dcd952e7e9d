#pragma once

#include <console/Console.h>
#include <vcl/TimeOfDay.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

// A host form owning one console named Console1, made at run time; the console's window is
// not shown yet.
class HostedConsole : public ::testing::Test {
protected:
    HostedConsole() { Console->SetName("Console1"); }
    console::TConsoleForm& Window() const { return *Console->ConsoleForm(); }

    std::unique_ptr<vcl::TForm> Host = std::make_unique<vcl::TForm>(nullptr);
    console::TConsole* Console = new console::TConsole(Host.get());
};

// A regular expression for the time stamp in front of a stamped line: hours 00 to 23, minutes
// and seconds, joined by this system's time separator, and a space.
inline std::string TimeStampPattern() {
    const char separator = vcl::TimeSeparator();
    const std::string between =
        std::string("[") + (std::strchr("]\\^", separator) ? "\\" : "") + separator + "]";
    return "([01][0-9]|2[0-3])" + between + "[0-5][0-9]" + between + "[0-5][0-9] ";
}
