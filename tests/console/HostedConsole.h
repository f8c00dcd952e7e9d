#pragma once

#include "Console.h"

#include <gtest/gtest.h>

#include <memory>

// A host form owning one console named Console1, made at run time; the console's window is
// not shown yet.
class HostedConsole : public ::testing::Test {
protected:
    HostedConsole() { Console->SetName("Console1"); }
    TConsoleForm& Window() const { return *Console->ConsoleForm(); }

    std::unique_ptr<vcl::TForm> Host = std::make_unique<vcl::TForm>(nullptr);
    TConsole* Console = new TConsole(Host.get());
};
