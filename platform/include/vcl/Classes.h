#pragma once

#include <vcl/Export.h>
#include <vcl/FlagSet.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

struct TClassInfo;

class TEXTCONSOLEKIT_EXPORT TObject {
public:
    virtual ~TObject() = default;
    // The run-time class description: its name and published properties.
    virtual const TClassInfo& ClassInfo() const;
    static const TClassInfo& StaticClassInfo();
};

enum class TComponentStateFlag : unsigned { csLoading, csDestroying };
using enum TComponentStateFlag;
using TComponentState = TFlagSet<TComponentStateFlag>;

// A component is owned by another component (or by nobody) and destroys the components it
// owns when it is destroyed. This ownership is independent of Qt's parent-child tree.
class TEXTCONSOLEKIT_EXPORT TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    virtual void SetName(const std::string& Value);
    std::int64_t Tag() const { return FTag; }
    void SetTag(std::int64_t Value) { FTag = Value; }

    // Takes ownership of AComponent (removing it from its previous owner).
    void InsertComponent(TComponent* AComponent);
    // Gives up ownership of AComponent; the caller becomes responsible for it.
    void RemoveComponent(TComponent* AComponent);
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(Index); }
    // The owned component of that name (case-insensitive), or nullptr.
    TComponent* FindComponent(const std::string& AName) const;

    const TComponentState& ComponentState() const { return FComponentState; }
    void SetLoading(bool Value);
    // Called once after the component's stored properties were read.
    virtual void Loaded();

    // The name of the form method that a form definition bound to the event, for writing the
    // definition back; empty when the event was not bound by name.
    std::string EventBinding(const std::string& EventName) const;
    void SetEventBinding(const std::string& EventName, const std::string& MethodName);

protected:
    // Destroys every owned component, last inserted first, and marks this one csDestroying.
    // ~TComponent calls it; a subclass calls it first in its own destructor when what it owns
    // uses the subclass's members (its widgets, the Qt application) while being destroyed.
    void DestroyComponents();
    // Called on a live owner when a component is inserted into or removed from its components;
    // never while the owner is being destroyed.
    virtual void ComponentInserted(TComponent* AComponent);
    virtual void ComponentRemoved(TComponent* AComponent);

private:
    TComponent* FOwner = nullptr;
    std::string FName;
    std::int64_t FTag = 0;
    std::vector<TComponent*> FComponents;
    TComponentState FComponentState;
    std::vector<std::pair<std::string, std::string>> FEventBindings;
    // Holds this component until it is destroyed, then nullptr: what TWeakComponent reads.
    // Made by the first TWeakComponent.
    std::shared_ptr<TComponent*> FLife;

    template <class T> friend class TWeakComponent;
};

// Points to a component without owning it, and reads nullptr once the component is destroyed.
// A modal box or dialog runs events, and with them code that may destroy the component that
// opened it: hold one of these before such a call and check it afterwards. GUI thread only.
template <class T> class TWeakComponent {
public:
    explicit TWeakComponent(T* Component) {
        if (!Component)
            return;
        TComponent& component = *Component;
        if (!component.FLife)
            component.FLife = std::make_shared<TComponent*>(&component);
        FLife = component.FLife;
    }

    T* Get() const { return FLife && *FLife ? static_cast<T*>(*FLife) : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }

private:
    std::shared_ptr<TComponent*> FLife;
};

// An ordered list of byte strings.
class TEXTCONSOLEKIT_EXPORT TStrings : public TObject {
public:
    virtual int Count() const = 0;
    virtual std::string Strings(int Index) const = 0;
    virtual void Insert(int Index, const std::string& S) = 0;
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;
    // Appends S and returns its index.
    virtual int Add(const std::string& S);
    int IndexOf(const std::string& S) const;
    std::vector<std::string> ToVector() const;
    void Assign(const std::vector<std::string>& Items);

protected:
    // Raises "List index out of bounds (Index)" unless 0 <= Index < Count.
    static void CheckIndex(int Index, int Count);
};

class TEXTCONSOLEKIT_EXPORT TStringList : public TStrings {
public:
    TStringList() = default;
    explicit TStringList(std::vector<std::string> Items)
        : FItems(std::move(Items)) {}
    int Count() const override { return static_cast<int>(FItems.size()); }
    std::string Strings(int Index) const override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override { FItems.clear(); }

private:
    std::vector<std::string> FItems;
};

} // namespace vcl
