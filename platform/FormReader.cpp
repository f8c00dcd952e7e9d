/*
 * Builds a component tree from a textual form definition. The text is parsed in full, then TLoader
 * applies each object's properties, creates its children and descends into them. References
 * between components wait as fixups until the whole tree exists, and the Loaded calls come last.
 * Errors leave as EReadError, with the line of the definition where one is known.
 */
#include <vcl/FormReader.h>

#include "PlatformClasses.h"
#include <vcl/Controls.h>
#include <vcl/FormSyntax.h>
#include <vcl/Menus.h>
#include <vcl/TypInfo.h>

#include <QFile>

namespace vcl {

namespace {

// Runs Step; a layer error it raises becomes a read error at Line.
template <class Fn> auto AtLine(int Line, Fn&& Step) {
    try {
        return Step();
    } catch (const EReadError&) {
        // Passed on unchanged, so the line named by the inner step is not replaced by that of an
        // outer one.
        throw;
    } catch (const Exception& e) {
        throw EReadError(Line, e.Message());
    }
}

std::string Quoted(const std::string& S) {
    return "'" + S + "'";
}

std::string Join(const std::vector<std::string>& Items) {
    std::string joined;
    for (const auto& item : Items)
        joined += (joined.empty() ? "" : ", ") + item;
    return joined;
}

// Serves a single load: FCreated and FFixups grow during it and are not cleared afterwards.
class TLoader {
public:
    TLoader(TComponent& Root, const TPublished& Published)
        : FRoot(Root)
        , FPublished(Published) {}

    void Load(const TFormObject& Definition);

private:
    // A property that names another component, kept with its line so that a missing target can
    // still be reported where it was written.
    struct TFixup {
        TComponent* Component;
        const TPropInfo* Property;
        std::string Target;
        int Line;
    };

    struct TCreated {
        TComponent* Component;
        int Line;
    };

    void ReadObject(TComponent& Component, const TFormObject& Definition);
    TComponent& CreateChild(TComponent& Container, const TFormObject& Definition);
    void Place(TComponent& Child, TComponent& Container, int Line);
    void ApplyProperty(TComponent& Component, const TFormProperty& Property);
    void ApplyValue(TComponent& Component, const TPropInfo& Info, const TFormProperty& Property);
    void BindEvent(TComponent& Component, const TPropInfo& Info, const TFormProperty& Property);
    void ResolveFixups();
    void ClearLoading();

    TComponent& FRoot;
    const TPublished& FPublished;
    std::vector<TCreated> FCreated;
    std::vector<TFixup> FFixups;
};

void TLoader::Load(const TFormObject& Definition) {
    const std::string& rootClass = FRoot.ClassInfo().ClassName;
    // Checked before the root is touched, so a definition of another class changes nothing.
    if (!SameText(Definition.ClassName, rootClass))
        throw EReadError(Definition.Line,
                         "The definition is of " + Definition.ClassName + ", not " + rootClass);
    FRoot.SetLoading(true);
    try {
        AtLine(Definition.Line, [&] { FRoot.SetName(Definition.Name); });
        ReadObject(FRoot, Definition);
        ResolveFixups();
        // Runs in order of creation, each container before its contents and the root last, when
        // properties, events and references are already set.
        for (const auto& created : FCreated)
            AtLine(created.Line, [&] { created.Component->Loaded(); });
        AtLine(Definition.Line, [&] { FRoot.Loaded(); });
    } catch (...) {
        // After a failure some components never get their Loaded call, so their loading state is
        // ended here. The components created so far are not destroyed.
        ClearLoading();
        throw;
    }
}

// Works depth first: with Panel1 holding Edit1, followed by Panel2, the order is Panel1, Edit1,
// Panel2. A container has its own properties before its first child is placed in it.
void TLoader::ReadObject(TComponent& Component, const TFormObject& Definition) {
    for (const auto& property : Definition.Properties)
        ApplyProperty(Component, property);
    for (const auto& child : Definition.Children)
        ReadObject(CreateChild(Component, child), child);
}

TComponent& TLoader::CreateChild(TComponent& Container, const TFormObject& Definition) {
    const int line = Definition.Line;
    // The checks from here to the name lookup come before creation, so a refused object leaves no
    // component behind.
    const TClassInfo* info = FindClass(Definition.ClassName);
    if (!info)
        throw EReadError(line, "Unknown class " + Quoted(Definition.ClassName));
    if (!info->Create)
        throw EReadError(line, "Class " + info->ClassName + " cannot be created from a definition");
    if (FRoot.FindComponent(Definition.Name))
        throw EReadError(line, "A component named " + Quoted(Definition.Name) + " already exists");
    // The root is passed as owner however deep the object is nested; the container matters only to
    // Place.
    TComponent* child = AtLine(line, [&] { return info->Create(&FRoot); });
    // Recorded at once, so ClearLoading reaches the child even if naming or placing it fails.
    FCreated.push_back({child, line});
    child->SetLoading(true);
    AtLine(line, [&] {
        child->SetName(Definition.Name);
        Place(*child, Container, line);
    });
    // The component must also fit a published field of the root with the same name; without one
    // the load fails.
    switch (FPublished.AssignField(Definition.Name, child)) {
    case TPublished::TFieldResult::Assigned:
        break;
    case TPublished::TFieldResult::NoField:
        throw EReadError(line,
                         FRoot.ClassInfo().ClassName + " has no field " + Quoted(Definition.Name));
    case TPublished::TFieldResult::WrongType:
        throw EReadError(line, "The field " + Quoted(Definition.Name) + " of " +
                                   FRoot.ClassInfo().ClassName + " cannot hold a " +
                                   info->ClassName);
    }
    return *child;
}

// Controls go into windowed containers, and menu items into a main menu or another item. Directly
// under the root, a child that does not fit is accepted but gets no parent. Other components, such
// as a timer, have no place to take and pass in any container.
void TLoader::Place(TComponent& Child, TComponent& Container, int Line) {
    auto refuse = [&] {
        throw EReadError(Line, "A " + Child.ClassInfo().ClassName + " cannot be placed in a " +
                                   Container.ClassInfo().ClassName);
    };
    if (auto* control = dynamic_cast<TControl*>(&Child)) {
        if (auto* windowed = dynamic_cast<TWinControl*>(&Container))
            control->SetParent(windowed);
        else if (&Container != &FRoot)
            refuse();
    } else if (auto* item = dynamic_cast<TMenuItem*>(&Child)) {
        if (auto* menu = dynamic_cast<TMainMenu*>(&Container))
            menu->Add(item);
        else if (auto* parentItem = dynamic_cast<TMenuItem*>(&Container))
            parentItem->Add(item);
        else if (&Container != &FRoot)
            refuse();
    }
}

void TLoader::ApplyProperty(TComponent& Component, const TFormProperty& Property) {
    const std::string& className = Component.ClassInfo().ClassName;
    const TPropInfo* info = Component.ClassInfo().FindProperty(Property.Name);
    if (!info)
        throw EReadError(Property.Line,
                         "Unknown property " + Quoted(Property.Name) + " of " + className);
    // CreateChild has checked the header's name for duplicates and tied it to a field; a name set
    // here would bypass both.
    if (SameText(info->Name, "Name"))
        throw EReadError(Property.Line, "The name of " + className + " belongs in its header");
    if (info->Kind == TPropKind::Event)
        BindEvent(Component, *info, Property);
    else
        ApplyValue(Component, *info, Property);
}

// Checks the parsed value against the property's kind, converts it and sets it. Component
// references are queued instead.
void TLoader::ApplyValue(TComponent& Component, const TPropInfo& Info,
                         const TFormProperty& Property) {
    using TKind = TFormValue::TKind;
    const TFormValue& value = Property.Value;
    const std::string what =
        "property " + Quoted(Info.Name) + " of " + Component.ClassInfo().ClassName;
    auto expect = [&](TKind Kind, const std::string& Description) {
        if (value.Kind != Kind)
            throw EReadError(Property.Line, "The " + what + " needs " + Description);
    };
    auto identifierOf = [&](const std::string& Id) {
        for (const auto& known : Info.Identifiers)
            if (SameText(known, Id))
                return;
        throw EReadError(Property.Line, Quoted(Id) + " is not a value of the " + what + " (" +
                                            Join(Info.Identifiers) + ")");
    };
    // Tested before the switch, so it also covers the component references whose Set is called
    // later by ResolveFixups.
    if (!Info.Set)
        throw EReadError(Property.Line, "The " + what + " is read-only");
    TPropValue converted;
    switch (Info.Kind) {
    case TPropKind::Integer:
        expect(TKind::Integer, "an integer");
        // The limits belong to the property, so the number is refused here with its line before
        // the setter sees it.
        if (value.Integer < Info.MinValue || value.Integer > Info.MaxValue)
            throw EReadError(Property.Line, std::to_string(value.Integer) +
                                                " is out of range for the " + what + " (" +
                                                std::to_string(Info.MinValue) + ".." +
                                                std::to_string(Info.MaxValue) + ")");
        converted = value.Integer;
        break;
    case TPropKind::Boolean:
        expect(TKind::Identifier, "True or False");
        // The check above proves only that the value is an identifier, not that it is one of these
        // two words.
        if (!SameText(value.Text, "True") && !SameText(value.Text, "False"))
            throw EReadError(Property.Line, "The " + what + " needs True or False");
        converted = SameText(value.Text, "True");
        break;
    case TPropKind::Enumeration:
        expect(TKind::Identifier, "one of " + Join(Info.Identifiers));
        identifierOf(value.Text);
        converted = value.Text;
        break;
    case TPropKind::Set:
        expect(TKind::Set, "a set in brackets");
        // An empty set passes, as there is no element to check.
        for (const auto& element : value.Items)
            identifierOf(element);
        converted = value.Items;
        break;
    case TPropKind::String:
        expect(TKind::String, "a quoted string");
        converted = value.Text;
        break;
    case TPropKind::StringList:
        expect(TKind::StringList, "a list of strings in parentheses");
        converted = value.Items;
        break;
    case TPropKind::Component:
        expect(TKind::Identifier, "a component name");
        // Resolved once every component of the definition exists.
        FFixups.push_back({&Component, &Info, value.Text, Property.Line});
        return;
    // ApplyProperty sends events to BindEvent, so this case just completes the switch.
    case TPropKind::Event:
        return;
    }
    AtLine(Property.Line, [&] { Info.Set(Component, converted); });
}

void TLoader::BindEvent(TComponent& Component, const TPropInfo& Info,
                        const TFormProperty& Property) {
    // The value names a method, which is looked up among the root's published ones, even for a
    // component nested deep inside.
    if (Property.Value.Kind != TFormValue::TKind::Identifier)
        throw EReadError(Property.Line, "The event " + Quoted(Info.Name) + " of " +
                                            Component.ClassInfo().ClassName +
                                            " needs a method name");
    const std::string& method = Property.Value.Text;
    const std::any* handler = FPublished.FindMethod(method);
    if (!handler)
        throw EReadError(Property.Line,
                         FRoot.ClassInfo().ClassName + " has no method " + Quoted(method));
    if (!Info.SetEvent)
        throw EReadError(Property.Line, "The event " + Quoted(Info.Name) + " is read-only");
    AtLine(Property.Line, [&] { Info.SetEvent(Component, *handler); });
    // Noted only after the handler was accepted, so the recorded name matches a binding that took
    // effect.
    Component.SetEventBinding(Info.Name, method);
}

void TLoader::ResolveFixups() {
    for (const auto& fixup : FFixups) {
        // The search starts at the root, so a reference may point to a component defined further
        // down in the text.
        TComponent* target = FRoot.FindComponent(fixup.Target);
        if (!target)
            throw EReadError(fixup.Line, "Component " + Quoted(fixup.Target) + " not found");
        AtLine(fixup.Line, [&] { fixup.Property->Set(*fixup.Component, TPropValue(target)); });
    }
}

void TLoader::ClearLoading() {
    for (const auto& created : FCreated)
        created.Component->SetLoading(false);
    FRoot.SetLoading(false);
}

} // namespace

void ReadComponentFromText(TComponent& Root, std::string_view Text, const TPublished& Published) {
    // Must come before loading, since CreateChild finds classes by name through FindClass.
    RegisterPlatformClasses();
    // Parsed completely before the loader starts, so a syntax error leaves Root as it was.
    TFormObject definition = ParseFormText(Text);
    TLoader(Root, Published).Load(definition);
}

void ReadComponentResource(TComponent& Root, const QString& ResourcePath,
                           const TPublished& Published) {
    QFile file(ResourcePath);
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError("Cannot open the form definition " + ResourcePath.toStdString());
    // Must stay alive through the call below, which gets a view into these bytes and not a copy.
    QByteArray text = file.readAll();
    ReadComponentFromText(Root, std::string_view(text.constData(), std::size_t(text.size())),
                          Published);
}

} // namespace vcl
