/*
 * Writes a component and its named components as form text, in the syntax that ParseFormText
 * reads. The TWriter constructor first records which component sits inside which; Text then walks
 * down from the root, and WriteObject writes a header, the properties, the nested components and
 * 'end'. Properties come from the class's type information, and values equal to their default are
 * left out.
 */
#include <vcl/FormWriter.h>

#include <vcl/Controls.h>
#include <vcl/Menus.h>
#include <vcl/TypInfo.h>

#include <map>

namespace vcl {

namespace {

// Printable ASCII goes between quotes, every other byte as a character code: 'a'#13'b'.
std::string QuoteString(const std::string& S) {
    if (S.empty())
        return "''";
    std::string out;
    bool quoted = false;
    for (char c : S) {
        auto byte = static_cast<unsigned char>(c);
        bool printable = byte >= 32 && byte < 127;
        // Quotes are added where the kind of byte changes: for a, byte 13, b one opens before a,
        // closes before #13 and reopens before b. A digit after a code is thus quoted too: byte 13
        // and then 5 gives #13'5', not #135.
        if (printable != quoted) {
            out += '\'';
            quoted = printable;
        }
        if (!printable) {
            out += '#';
            out += std::to_string(byte);
        } else {
            out += c == '\'' ? std::string("''") : std::string(1, c);
        }
    }
    if (quoted)
        out += '\'';
    return out;
}

// Good for one call of Text, since FText is appended to and not cleared. Root's components must
// not be moved or destroyed between construction and Text, or FContainers goes stale.
class TWriter {
public:
    explicit TWriter(TComponent& Root);
    std::string Text();

private:
    void WriteObject(TComponent& Component, int Depth);
    void WriteProperties(TComponent& Component, const std::string& Indent);
    // The components nested in Container, in the order they are written.
    std::vector<TComponent*> Nested(const TComponent* Container) const;
    void AddLine(const std::string& Indent, const std::string& Line);

    TComponent& FRoot;
    // Where each of Root's components is nested; a component not listed sits in Root.
    std::map<const TComponent*, const TComponent*> FContainers;
    std::string FText;
};

TWriter::TWriter(TComponent& Root)
    : FRoot(Root) {
    for (int i = 0; i < Root.ComponentCount(); ++i) {
        TComponent* c = Root.Components(i);
        // A control whose parent has another owner is listed under Root, because that parent is
        // not written.
        auto ownedContainer = [&](const TComponent* Container) {
            return Container && Container != &Root && Container->Owner() == &Root;
        };
        if (auto* control = dynamic_cast<TControl*>(c);
            control && ownedContainer(control->Parent()))
            FContainers[c] = control->Parent();
        // The entry keeps an item that is written inside its menu from appearing again among
        // Root's direct children.
        auto adopt = [&](auto* Menu) {
            for (int k = 0; k < Menu->Count(); ++k)
                if (Menu->Items(k)->Owner() == &Root)
                    FContainers[Menu->Items(k)] = Menu;
        };
        if (auto* menu = dynamic_cast<TMainMenu*>(c))
            adopt(menu);
        else if (auto* item = dynamic_cast<TMenuItem*>(c))
            adopt(item);
    }
}

std::vector<TComponent*> TWriter::Nested(const TComponent* Container) const {
    std::vector<TComponent*> nested;
    // Menu items keep their order in the menu, which can differ from the order of creation.
    auto inMenu = [&](auto* Menu) {
        for (int k = 0; k < Menu->Count(); ++k)
            if (Menu->Items(k)->Owner() == &FRoot)
                nested.push_back(Menu->Items(k));
    };
    if (auto* menu = dynamic_cast<const TMainMenu*>(Container))
        inMenu(menu);
    else if (auto* item = dynamic_cast<const TMenuItem*>(Container))
        inMenu(item);
    else
        for (int i = 0; i < FRoot.ComponentCount(); ++i) {
            TComponent* c = FRoot.Components(i);
            auto it = FContainers.find(c);
            if ((it == FContainers.end() ? &FRoot : it->second) == Container)
                nested.push_back(c);
        }
    return nested;
}

std::string TWriter::Text() {
    WriteObject(FRoot, 0);
    return FText;
}

void TWriter::AddLine(const std::string& Indent, const std::string& Line) {
    FText += Indent + Line + "\n";
}

void TWriter::WriteObject(TComponent& Component, int Depth) {
    const std::string indent(std::size_t(Depth) * 2, ' ');
    AddLine(indent, "object " + Component.Name() + ": " + Component.ClassInfo().ClassName);
    WriteProperties(Component, indent + "  ");
    // Skipping an unnamed component also skips everything nested in it, named or not.
    for (TComponent* child : Nested(&Component))
        // Unnamed components are the program's own helpers, not part of the definition.
        if (!child->Name().empty())
            WriteObject(*child, Depth + 1);
    AddLine(indent, "end");
}

void TWriter::WriteProperties(TComponent& Component, const std::string& Indent) {
    for (const TPropInfo* info : Component.ClassInfo().AllProperties()) {
        if (SameText(info->Name, "Name"))
            continue;
        const std::string head = info->Name + " = ";
        if (info->Kind == TPropKind::Event) {
            // An event is written as its method's name. A handler that is set but has no such name
            // is left out.
            std::string method = Component.EventBinding(info->Name);
            if (info->EventAssigned && info->EventAssigned(Component) && !method.empty())
                AddLine(Indent, head + method);
            continue;
        }
        if (!info->Get)
            continue;
        TPropValue value = info->Get(Component);
        if (info->Default && value == *info->Default)
            continue;
        // The type held in value must match Kind, as std::get throws on a mismatch.
        switch (info->Kind) {
        case TPropKind::Integer:
            AddLine(Indent, head + std::to_string(std::get<std::int64_t>(value)));
            break;
        case TPropKind::Boolean:
            AddLine(Indent, head + (std::get<bool>(value) ? "True" : "False"));
            break;
        case TPropKind::Enumeration:
            AddLine(Indent, head + std::get<std::string>(value));
            break;
        // An empty set is written as [], unlike an empty string or list, so a set emptied against
        // its default is still recorded.
        case TPropKind::Set: {
            std::string elements;
            for (const auto& element : std::get<std::vector<std::string>>(value))
                elements += (elements.empty() ? "" : ", ") + element;
            AddLine(Indent, head + "[" + elements + "]");
            break;
        }
        case TPropKind::String:
            if (const auto& s = std::get<std::string>(value); !s.empty())
                AddLine(Indent, head + QuoteString(s));
            break;
        case TPropKind::StringList: {
            const auto& items = std::get<std::vector<std::string>>(value);
            if (items.empty())
                break;
            AddLine(Indent, head + "(");
            // One item per line keeps neighbouring strings from being read as one. With two items,
            // the line for i = 1 also gets the closing parenthesis.
            for (std::size_t i = 0; i < items.size(); ++i)
                AddLine(Indent + "  ", QuoteString(items[i]) + (i + 1 == items.size() ? ")" : ""));
            break;
        }
        case TPropKind::Component:
            // Only a component of this definition can be found by name again.
            if (TComponent* target = std::get<TComponent*>(value);
                target && target->Owner() == &FRoot && !target->Name().empty())
                AddLine(Indent, head + target->Name());
            break;
        case TPropKind::Event:
            break;
        }
    }
}

} // namespace

std::string WriteComponentToText(TComponent& Root) {
    return TWriter(Root).Text();
}

} // namespace vcl
