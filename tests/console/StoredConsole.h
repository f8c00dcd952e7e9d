#pragma once

#include <console/Console.h>
#include <vcl/FormReader.h>
#include <vcl/FormWriter.h>
#include <vcl/Forms.h>
#include <vcl/TypInfo.h>

#include <functional>
#include <memory>
#include <string>

// A host form with one console, Console1, stored as text before and after Change, and that
// text read back into a new form: for the properties that are stored only away from their
// default.
struct StoredConsole {
    explicit StoredConsole(const std::function<void(console::TConsole&)>& Change) {
        vcl::TForm host(nullptr);
        host.SetName("Host");
        auto* made = new console::TConsole(&host);
        made->SetName("Console1");
        Before = vcl::WriteComponentToText(host);
        Change(*made);
        After = vcl::WriteComponentToText(host);

        vcl::TPublished published;
        published.Field("Console1", Read);
        vcl::ReadComponentFromText(*Loaded, After, published);
    }

    std::string Before;
    std::string After;
    std::unique_ptr<vcl::TForm> Loaded = std::make_unique<vcl::TForm>(nullptr);
    console::TConsole* Read = nullptr; // the console in Loaded
};
