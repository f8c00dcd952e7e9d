#pragma once

#include <vcl/Classes.h>
#include <vcl/Export.h>
#include <vcl/SysUtils.h>

#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace vcl {

enum class TPropKind { Integer, Boolean, Enumeration, Set, String, StringList, Component, Event };

// A property value as a form definition holds it: Integer -> int64; Boolean -> bool;
// Enumeration -> its identifier; Set -> its element identifiers; String -> the bytes;
// StringList -> the items; Component -> the component referred to (nullptr for none).
// Events are bound through TPropInfo::SetEvent instead.
using TPropValue =
    std::variant<std::int64_t, bool, std::string, std::vector<std::string>, TComponent*>;

// One published property: its name, kind and type-erased accessors.
struct TEXTCONSOLEKIT_EXPORT TPropInfo {
    std::string Name;
    TPropKind Kind = TPropKind::Integer;
    std::vector<std::string> Identifiers; // enumeration or set element names, by ordinal
    std::int64_t MinValue = std::numeric_limits<std::int64_t>::min();
    std::int64_t MaxValue = std::numeric_limits<std::int64_t>::max();
    std::function<TPropValue(TObject&)> Get;              // all kinds but Event
    std::function<void(TObject&, const TPropValue&)> Set; // all kinds but Event
    // Events: Handler holds a std::function of the event's type; another type raises Exception.
    std::function<void(TObject&, const std::any& Handler)> SetEvent;
    std::function<bool(TObject&)> EventAssigned;
    // The writer leaves the property out while it holds this value; a property without one
    // is always written.
    std::optional<TPropValue> Default;
};

// Info with Value as its default.
inline TPropInfo WithDefault(TPropInfo Info, TPropValue Value) {
    Info.Default = std::move(Value);
    return Info;
}

// A class as the form reader and writer see it.
struct TEXTCONSOLEKIT_EXPORT TClassInfo {
    std::string ClassName;
    const TClassInfo* Parent = nullptr;
    std::vector<TPropInfo> Properties; // this class's own, in declaration order
    // Makes an instance owned by Owner; empty for classes that forms do not create.
    std::function<TComponent*(TComponent* Owner)> Create;

    // Inherited properties first, then this class's own.
    std::vector<const TPropInfo*> AllProperties() const;
    // Case-insensitive, searching the parents too; nullptr when there is none of that name.
    const TPropInfo* FindProperty(std::string_view Name) const;
    bool InheritsFrom(const TClassInfo& Other) const;
};

// The classes a form definition may name. Registering a class twice is harmless.
TEXTCONSOLEKIT_EXPORT void RegisterClass(const TClassInfo& Info);
TEXTCONSOLEKIT_EXPORT const TClassInfo* FindClass(std::string_view ClassName);

TEXTCONSOLEKIT_EXPORT bool SameText(std::string_view A, std::string_view B);

template <class C> std::function<TComponent*(TComponent*)> Creator() {
    return [](TComponent* Owner) -> TComponent* { return new C(Owner); };
}

// Property builders. Get and Set are member function pointers or callables taking C&.
template <class C, class G, class S> TPropInfo IntegerProperty(std::string Name, G Get, S Set) {
    using T = std::remove_cvref_t<std::invoke_result_t<G, C&>>;
    TPropInfo p;
    p.Name = std::move(Name);
    p.Kind = TPropKind::Integer;
    p.MinValue = std::numeric_limits<T>::min();
    p.MaxValue = std::numeric_limits<T>::max();
    p.Get = [Get](TObject& o) {
        return TPropValue(static_cast<std::int64_t>(std::invoke(Get, static_cast<C&>(o))));
    };
    p.Set = [Set](TObject& o, const TPropValue& v) {
        std::invoke(Set, static_cast<C&>(o), static_cast<T>(std::get<std::int64_t>(v)));
    };
    return p;
}

// A property whose value a TPropValue holds as V: Get returns something a V can be made from,
// Set takes a V.
template <class C, class V, class G, class S>
TPropInfo ValueProperty(std::string Name, TPropKind Kind, G Get, S Set) {
    TPropInfo p;
    p.Name = std::move(Name);
    p.Kind = Kind;
    p.Get = [Get](TObject& o) { return TPropValue(V(std::invoke(Get, static_cast<C&>(o)))); };
    p.Set = [Set](TObject& o, const TPropValue& v) {
        std::invoke(Set, static_cast<C&>(o), std::get<V>(v));
    };
    return p;
}

template <class C, class G, class S> TPropInfo BooleanProperty(std::string Name, G Get, S Set) {
    return ValueProperty<C, bool>(std::move(Name), TPropKind::Boolean, Get, Set);
}

// E is an enumeration whose ordinals 0..n-1 are named by Identifiers.
template <class C, class G, class S>
TPropInfo EnumProperty(std::string Name, std::vector<std::string> Identifiers, G Get, S Set) {
    using E = std::remove_cvref_t<std::invoke_result_t<G, C&>>;
    TPropInfo p;
    p.Name = std::move(Name);
    p.Kind = TPropKind::Enumeration;
    p.Identifiers = std::move(Identifiers);
    p.Get = [Get, names = p.Identifiers](TObject& o) {
        auto ordinal = static_cast<std::size_t>(std::invoke(Get, static_cast<C&>(o)));
        return TPropValue(ordinal < names.size() ? names[ordinal] : std::to_string(ordinal));
    };
    p.Set = [Set, names = p.Identifiers](TObject& o, const TPropValue& v) {
        const auto& id = std::get<std::string>(v);
        for (std::size_t i = 0; i < names.size(); ++i)
            if (SameText(names[i], id))
                return std::invoke(Set, static_cast<C&>(o), static_cast<E>(i));
        throw Exception("Invalid property value " + id);
    };
    return p;
}

// The set is held as a bit mask of element ordinals (bit i for Identifiers[i]).
template <class C, class G, class S>
TPropInfo SetProperty(std::string Name, std::vector<std::string> Identifiers, G Get, S Set) {
    TPropInfo p;
    p.Name = std::move(Name);
    p.Kind = TPropKind::Set;
    p.Identifiers = std::move(Identifiers);
    p.Get = [Get, names = p.Identifiers](TObject& o) {
        auto mask = static_cast<unsigned>(std::invoke(Get, static_cast<C&>(o)));
        std::vector<std::string> elements;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (mask & (1u << i))
                elements.push_back(names[i]);
        return TPropValue(std::move(elements));
    };
    p.Set = [Set, names = p.Identifiers](TObject& o, const TPropValue& v) {
        unsigned mask = 0;
        for (const auto& id : std::get<std::vector<std::string>>(v)) {
            std::size_t i = 0;
            while (i < names.size() && !SameText(names[i], id))
                ++i;
            if (i == names.size())
                throw Exception("Invalid property value " + id);
            mask |= 1u << i;
        }
        std::invoke(Set, static_cast<C&>(o), mask);
    };
    return p;
}

template <class C, class G, class S> TPropInfo StringProperty(std::string Name, G Get, S Set) {
    return ValueProperty<C, std::string>(std::move(Name), TPropKind::String, Get, Set);
}

template <class C, class G, class S> TPropInfo StringListProperty(std::string Name, G Get, S Set) {
    return ValueProperty<C, std::vector<std::string>>(std::move(Name), TPropKind::StringList, Get,
                                                      Set);
}

// A reference to another component of the form, written by its name.
template <class C, class G, class S> TPropInfo ComponentProperty(std::string Name, G Get, S Set) {
    using P = std::remove_cvref_t<std::invoke_result_t<G, C&>>;
    using T = std::remove_pointer_t<P>;
    TPropInfo p;
    p.Name = std::move(Name);
    p.Kind = TPropKind::Component;
    p.Get = [Get](TObject& o) {
        return TPropValue(static_cast<TComponent*>(std::invoke(Get, static_cast<C&>(o))));
    };
    p.Set = [Set, name = p.Name](TObject& o, const TPropValue& v) {
        TComponent* c = std::get<TComponent*>(v);
        T* typed = dynamic_cast<T*>(c);
        if (c && !typed)
            throw Exception("Invalid property value for " + name);
        std::invoke(Set, static_cast<C&>(o), typed);
    };
    return p;
}

// F is the event's std::function type; Get returns the current handler.
template <class C, class F, class G, class S>
TPropInfo EventProperty(std::string Name, G Get, S Set) {
    TPropInfo p;
    p.Name = std::move(Name);
    p.Kind = TPropKind::Event;
    p.SetEvent = [Set, name = p.Name](TObject& o, const std::any& handler) {
        const F* f = std::any_cast<F>(&handler);
        if (!f)
            throw Exception("The handler does not fit the event " + name);
        std::invoke(Set, static_cast<C&>(o), *f);
    };
    p.EventAssigned = [Get](TObject& o) { return bool(std::invoke(Get, static_cast<C&>(o))); };
    return p;
}

// The published section of a form: its component fields and its handler methods, by name.
// Inside a form's constructor, VCL_FIELD and VCL_METHOD publish a member under its own name,
// the name a form definition gives it, so that the name is written once.
class TEXTCONSOLEKIT_EXPORT TPublished {
public:
    template <class T> TPublished& Field(std::string Name, T*& Member) {
        FFields.push_back({std::move(Name), [&Member](TComponent* c) {
                               auto* typed = dynamic_cast<T*>(c);
                               if (typed)
                                   Member = typed;
                               return typed != nullptr;
                           }});
        return *this;
    }
    // Handler is a std::function of the event type it is bound to.
    template <class F> TPublished& Method(std::string Name, F Handler) {
        FMethods.push_back({std::move(Name), std::any(std::move(Handler))});
        return *this;
    }
    // Form's method Handler, bound as the event type of its own parameters (TNotifyEvent for
    // a handler taking only Sender).
    template <class Form, class... Args>
    TPublished& Method(std::string Name, Form& Owner, void (Form::*Handler)(Args...)) {
        return Method(std::move(Name), std::function<void(Args...)>([&Owner, Handler](Args... A) {
                          (Owner.*Handler)(std::forward<Args>(A)...);
                      }));
    }

    enum class TFieldResult { Assigned, NoField, WrongType };
    TFieldResult AssignField(std::string_view Name, TComponent* Component) const;
    // nullptr when the form publishes no method of that name.
    const std::any* FindMethod(std::string_view Name) const;

private:
    struct TField {
        std::string Name;
        std::function<bool(TComponent*)> Assign;
    };
    struct TMethod {
        std::string Name;
        std::any Handler;
    };
    std::vector<TField> FFields;
    std::vector<TMethod> FMethods;
};

} // namespace vcl

// published.VCL_FIELD(Panel_In) is published.Field("Panel_In", Panel_In).
#define VCL_FIELD(Member) Field(#Member, Member)
// published.VCL_METHOD(FormClose) binds this form's FormClose as the handler "FormClose".
#define VCL_METHOD(Member) Method(#Member, *this, &std::remove_reference_t<decltype(*this)>::Member)
