#pragma once

#include <vcl/Export.h>
#include <vcl/FormSyntax.h>

#include <QString>

#include <string>
#include <string_view>

namespace vcl {

class TComponent;
class TPublished;

// Loads Root and the components it owns from a form definition.
//
// The text is parsed completely before anything is changed, so a syntax error leaves Root as
// it was. The root object's class must be Root's class; Root takes the name from the header.
// csLoading is set on Root and on each created component before its properties are applied;
// properties are applied through their writers in the order written. Nested objects are
// created with Root as their owner, named, assigned to Root's published field of that name and
// then placed: a control nested in a windowed control gets it as parent, a menu item nested in
// a main menu or a menu item is added to it; anything else is only owned by Root. Events are
// bound to Root's published methods by name. Component references are resolved by name once
// the whole definition was applied. Last, Loaded runs on every created component in creation
// order, then on Root.
//
// Every fault raises EReadError naming the line, also a vcl::Exception raised by a property
// writer. Components created before the fault stay owned by Root, and csLoading is cleared on
// all of them and on Root.
TEXTCONSOLEKIT_EXPORT void ReadComponentFromText(TComponent& Root, std::string_view Text,
                                                 const TPublished& Published);

// The same for a definition compiled in as a Qt resource (or any file QFile can open).
TEXTCONSOLEKIT_EXPORT void ReadComponentResource(TComponent& Root, const QString& ResourcePath,
                                                 const TPublished& Published);

} // namespace vcl
