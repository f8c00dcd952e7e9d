/*
 * Holds the base of the class tree: ownership between components, their names and event bindings,
 * and lists of strings. An owner keeps its components in FComponents and deletes them when it is
 * destroyed, while each component points back through FOwner; InsertComponent and RemoveComponent
 * change both sides together, then call a hook through which a derived owner can follow the
 * change. TStrings builds its shared operations on the few that a concrete list supplies, here
 * TStringList with a vector.
 */
#include <vcl/Classes.h>

#include <vcl/SysUtils.h>
#include <vcl/TypInfo.h>

#include <vector>

namespace vcl {

const TClassInfo& TObject::StaticClassInfo() {
    static const TClassInfo info{"TObject", nullptr, {}, {}};
    return info;
}

const TClassInfo& TObject::ClassInfo() const {
    return StaticClassInfo();
}

TComponent::TComponent(TComponent* AOwner) {
    // ComponentInserted runs while only the TComponent part of the new object exists, so an
    // override must not use its derived members yet.
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Cleared first, so code that looks at it during the deletions below already finds null.
    if (FLife)
        *FLife = nullptr;
    DestroyComponents();
    // The derived parts are gone by now, so the owner's ComponentRemoved can use the pointer to
    // forget the component, not to reach its derived class.
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
    FComponentState.Include(csDestroying);
    // Each one leaves FComponents before it is deleted, so every component is destroyed once.
    // An owner being destroyed is told of nothing: its overrides may already be gone.
    while (!FComponents.empty()) {
        // Newest first, and read afresh each round, because a destructor may itself take siblings
        // out of the list.
        TComponent* last = FComponents.back();
        FComponents.pop_back();
        last->FOwner = nullptr;
        delete last;
    }
}

const TClassInfo& TComponent::StaticClassInfo() {
    static const TClassInfo info{
        "TComponent",
        &TObject::StaticClassInfo(),
        {StringProperty<TComponent>("Name", &TComponent::Name, &TComponent::SetName),
         IntegerProperty<TComponent>("Tag", &TComponent::Tag, &TComponent::SetTag)},
        {}};
    return info;
}

const TClassInfo& TComponent::ClassInfo() const {
    return StaticClassInfo();
}

void TComponent::SetName(const std::string& Value) {
    FName = Value;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner == this)
        return;
    // The old owner lets go first, so the component is never in two lists and would not be deleted
    // twice.
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    ComponentInserted(AComponent);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    // A component that is not in the list keeps its owner, and no hook runs.
    if (std::erase(FComponents, AComponent) == 0)
        return;
    AComponent->FOwner = nullptr;
    ComponentRemoved(AComponent);
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
    // An empty name would otherwise match the first unnamed component.
    if (AName.empty())
        return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->Name(), AName))
            return c;
    return nullptr;
}

void TComponent::SetLoading(bool Value) {
    if (Value)
        FComponentState.Include(csLoading);
    else
        FComponentState.Exclude(csLoading);
}

void TComponent::Loaded() {
    SetLoading(false);
}

std::string TComponent::EventBinding(const std::string& EventName) const {
    for (const auto& [event, method] : FEventBindings)
        if (SameText(event, EventName))
            return method;
    return {};
}

// Keeps one entry per event name: binding OnClick to A and then to B leaves only B. An empty
// method name keeps the entry, but EventBinding then returns the same as for no binding.
void TComponent::SetEventBinding(const std::string& EventName, const std::string& MethodName) {
    for (auto& [event, method] : FEventBindings)
        if (SameText(event, EventName)) {
            method = MethodName;
            return;
        }
    FEventBindings.emplace_back(EventName, MethodName);
}

void TComponent::ComponentInserted(TComponent*) {}
void TComponent::ComponentRemoved(TComponent*) {}

int TStrings::Add(const std::string& S) {
    int index = Count();
    Insert(index, S);
    return index;
}

int TStrings::IndexOf(const std::string& S) const {
    for (int i = 0, n = Count(); i < n; ++i)
        if (Strings(i) == S)
            return i;
    return -1;
}

std::vector<std::string> TStrings::ToVector() const {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(Count()));
    for (int i = 0, n = Count(); i < n; ++i)
        items.push_back(Strings(i));
    return items;
}

void TStrings::Assign(const std::vector<std::string>& Items) {
    Clear();
    for (const auto& item : Items)
        Add(item);
}

void TStrings::CheckIndex(int Index, int Count) {
    if (Index < 0 || Index >= Count)
        throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
}

std::string TStringList::Strings(int Index) const {
    CheckIndex(Index, Count());
    return FItems[static_cast<std::size_t>(Index)];
}

void TStringList::Insert(int Index, const std::string& S) {
    // One more than Count, so that the index just past the end appends: with three items, Insert
    // takes 0 to 3 but Delete only 0 to 2.
    CheckIndex(Index, Count() + 1);
    FItems.insert(FItems.begin() + Index, S);
}

void TStringList::Delete(int Index) {
    CheckIndex(Index, Count());
    FItems.erase(FItems.begin() + Index);
}

} // namespace vcl
