/*
 * Finds classes, properties, fields and methods by name at run time, ignoring case. Property
 * lookup and inheritance checks climb the Parent links, while classes are found in one
 * process-wide registry that RegisterClass has to fill first. Results are pointers to the stored
 * descriptions, not copies.
 */
#include <vcl/TypInfo.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace vcl {

bool SameText(std::string_view A, std::string_view B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// Ancestors' properties come first. A name declared again in a descendant is listed twice, whereas
// FindProperty returns the descendant's.
std::vector<const TPropInfo*> TClassInfo::AllProperties() const {
    std::vector<const TPropInfo*> all =
        Parent ? Parent->AllProperties() : std::vector<const TPropInfo*>{};
    for (const auto& p : Properties)
        all.push_back(&p);
    return all;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view Name) const {
    for (const TClassInfo* c = this; c; c = c->Parent)
        for (const auto& p : c->Properties)
            if (SameText(p.Name, Name))
                return &p;
    return nullptr;
}

// Compares descriptions by address, and a class counts as inheriting from itself.
bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (c == &Other)
            return true;
    return false;
}

namespace {
// Orders names by their lower-case characters, so "TButton" and "tbutton" are one key, in line
// with SameText.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) {
                                                return std::tolower(static_cast<unsigned char>(x)) <
                                                       std::tolower(static_cast<unsigned char>(y));
                                            });
    }
};

std::map<std::string, const TClassInfo*, CaseInsensitiveLess>& Registry() {
    // Built on first use, so classes can be registered while other static objects are still being
    // initialised.
    static std::map<std::string, const TClassInfo*, CaseInsensitiveLess> registry;
    return registry;
}
} // namespace

// Only the address is stored, so Info must outlive its use through the registry. Registering a
// name again replaces the earlier class.
void RegisterClass(const TClassInfo& Info) {
    Registry()[Info.ClassName] = &Info;
}

const TClassInfo* FindClass(std::string_view ClassName) {
    auto& registry = Registry();
    auto it = registry.find(std::string(ClassName));
    return it == registry.end() ? nullptr : it->second;
}

TPublished::TFieldResult TPublished::AssignField(std::string_view Name,
                                                 TComponent* Component) const {
    // The first field of that name decides; a component of the wrong type does not send the search
    // on to later fields.
    for (const auto& field : FFields)
        if (SameText(field.Name, Name))
            return field.Assign(Component) ? TFieldResult::Assigned : TFieldResult::WrongType;
    return TFieldResult::NoField;
}

const std::any* TPublished::FindMethod(std::string_view Name) const {
    for (const auto& method : FMethods)
        if (SameText(method.Name, Name))
            return &method.Handler;
    return nullptr;
}

} // namespace vcl
