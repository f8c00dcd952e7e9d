#pragma once

#include <vcl/Export.h>

#include <string>

namespace vcl {

class TComponent;

// Writes Root and the named components it owns as a form definition, the reader's format.
// Objects nest as they are placed: controls in their parent, menu items in their menu or
// item; the rest sit in Root. Properties follow their declaration order, inherited first:
// Boolean, integer, enumeration and set properties always; strings and string lists when not
// empty; component references when set; events when assigned and bound to a method by name.
// Name is the header's.
TEXTCONSOLEKIT_EXPORT std::string WriteComponentToText(TComponent& Root);

} // namespace vcl
