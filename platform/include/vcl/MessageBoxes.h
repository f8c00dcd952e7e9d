#pragma once

#include <vcl/Export.h>

#include <exception>
#include <string>

namespace vcl {

enum class TMsgIcon { None, Information, Stop };

// These work in any program with a QApplication, with or without a TApplication, so that a
// plain Qt host shows the same boxes as a program of the layer.

// A modal message box with one OK button; Text and Caption are shown as Latin-1 plain text.
TEXTCONSOLEKIT_EXPORT void ShowMessageBox(const std::string& Text, const std::string& Caption,
                                          TMsgIcon Icon = TMsgIcon::None);
// A modal question with a Confirm button and Cancel, which is the default and Escape's; true
// when Confirm was pressed.
TEXTCONSOLEKIT_EXPORT bool ConfirmBox(const std::string& Text, const std::string& Caption,
                                      const std::string& Confirm);
// The caption of error boxes: the installed TExceptionHandler's Title (the TApplication's), or
// without one the QApplication's applicationName (the executable's name unless the host set one).
TEXTCONSOLEKIT_EXPORT std::string ApplicationTitle();
// The executable's file name, without its folder.
TEXTCONSOLEKIT_EXPORT std::string ExeFileName();
// What an error box says of E: its message followed by a full stop, "Out of memory." for a
// failed allocation, whose own message is no sentence for a user.
TEXTCONSOLEKIT_EXPORT std::string ErrorText(const std::exception& E);
// The layer's default error handler: E's message followed by a full stop in a modal box with a
// stop icon, captioned with ApplicationTitle().
TEXTCONSOLEKIT_EXPORT void ShowException(const std::exception& E);

} // namespace vcl
