/*
 * Checks the text that WriteComponentToText produces, first against a literal and then by reading
 * it back. The first test fixes the exact layout, quoting and nesting for a small tree under a
 * root that has no window. The second builds a form with controls and menus, writes it, reads the
 * text into an empty TTestForm and compares the two property by property. It then writes the copy
 * again, since equal text also proves equal nesting and order.
 */
#include <vcl/FormWriter.h>

#include "FormTestClasses.h"

#include <vcl/FormReader.h>

#include <gtest/gtest.h>

using namespace vcl;

namespace {

// A root without widgets, so that the written text depends on no window geometry.
class TTestRoot : public TComponent {
public:
    using TComponent::TComponent;
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo() {
        // There is no creator, as the root is constructed by the test and never made from text.
        static const TClassInfo info{"TTestRoot", &TComponent::StaticClassInfo(), {}, {}};
        return info;
    }
};

// The new component belongs to Owner, which frees it, so callers hold the pointer without deleting
// it. The name is set last, after the owner is known.
template <class T> T* Make(TComponent& Owner, const std::string& Name) {
    auto* c = new T(&Owner);
    c->SetName(Name);
    return c;
}

// Sets both halves of a bound event: a handler, so that it counts as assigned, and the method
// name, which is what the writer puts in the text. Probe3 below has only the handler and gets no
// OnPing line.
void Bind(TProbe& Probe, const std::string& Method) {
    Probe.SetOnPing([](TObject*) {});
    Probe.SetEventBinding("OnPing", Method);
}

TEST(FormWriter, WritesStoredPropertiesInDeclarationOrderAndNestsMenuItems) {
    TTestRoot root(nullptr);
    root.SetName("Root1");
    auto* probe1 = Make<TProbe>(root, "Probe1");
    auto* probe2 = Make<TProbe>(root, "Probe2");
    auto* probe3 = Make<TProbe>(root, "Probe3");
    new TProbe(&root); // unnamed: not part of the definition
    auto* menu = Make<TMainMenu>(root, "MainMenu1");
    auto* help = Make<TMenuItem>(root, "Help");
    // File is created after Help but added to the menu before it. The expected text has File
    // first, which shows that items follow the menu's order and not the order of creation.
    auto* file = Make<TMenuItem>(root, "File");
    auto* open = Make<TMenuItem>(root, "Open");
    menu->Add(file);
    menu->Add(help);
    file->Add(open);
    file->SetCaption("&File");
    open->SetCaption("&Open");
    open->SetChecked(true);
    help->SetCaption("&Help");

    probe1->SetCount(7);
    probe1->SetSmall(-3);
    probe1->SetShape(shSquare);
    // Bits 0 and 2 are set, so the text lists the first and third names: [opBold, opUnderline].
    probe1->SetOptions(0b101);
    probe1->SetItems({"tea", "it's"});
    probe1->SetBuddy(probe2);
    probe2->SetFlag(true);
    // Control characters leave the quoted part and are written as decimal codes, so CR LF between
    // the letters becomes 'a'#13#10'b'.
    probe2->SetText("a\r\nb");
    Bind(*probe2, "Probe1Ping");
    // Assigned in code, not bound by name: nothing to write.
    probe3->SetOnPing([](TObject*) {});

    // Flag False is written, an empty Text, a null Buddy and an unassigned event are not.
    EXPECT_EQ(WriteComponentToText(root), R"(object Root1: TTestRoot
  Tag = 0
  object Probe1: TProbe
    Tag = 0
    Count = 7
    Small = -3
    Flag = False
    Shape = shSquare
    Options = [opBold, opUnderline]
    Items.Strings = (
      'tea'
      'it''s')
    Buddy = Probe2
  end
  object Probe2: TProbe
    Tag = 0
    Count = 0
    Small = 0
    Flag = True
    Shape = shCircle
    Options = []
    Text = 'a'#13#10'b'
    OnPing = Probe1Ping
  end
  object Probe3: TProbe
    Tag = 0
    Count = 0
    Small = 0
    Flag = False
    Shape = shCircle
    Options = []
  end
  object MainMenu1: TMainMenu
    Tag = 0
    object File: TMenuItem
      Tag = 0
      Caption = '&File'
      Checked = False
      Enabled = True
      Visible = True
      object Open: TMenuItem
        Tag = 0
        Caption = '&Open'
        Checked = True
        Enabled = True
        Visible = True
      end
    end
    object Help: TMenuItem
      Tag = 0
      Caption = '&Help'
      Checked = False
      Enabled = True
      Visible = True
    end
  end
end
)");
}

std::string NameOf(const TComponent* C) {
    return C ? C->Name() : "(none)";
}

// Every property of B as A has it; references compare by name.
void ExpectSameProperties(TComponent& A, TComponent& B) {
    // The property table of A is applied to B below, so both must be of the same class. A failure
    // here leaves only this function; the calling test goes on.
    ASSERT_EQ(A.ClassInfo().ClassName, B.ClassInfo().ClassName) << A.Name();
    for (const TPropInfo* info : A.ClassInfo().AllProperties()) {
        const std::string where = A.Name() + "." + info->Name;
        // Handlers themselves are not compared. Two events match if both or neither are assigned
        // and the bound method names are equal.
        if (info->Kind == TPropKind::Event) {
            EXPECT_EQ(info->EventAssigned(A), info->EventAssigned(B)) << where;
            EXPECT_EQ(A.EventBinding(info->Name), B.EventBinding(info->Name)) << where;
        } else if (info->Kind == TPropKind::Component) {
            // The trees hold different objects, so pointers could never match. A null reference
            // compares as "(none)" and so equals only another null or a component of that very
            // name.
            EXPECT_EQ(NameOf(std::get<TComponent*>(info->Get(A))),
                      NameOf(std::get<TComponent*>(info->Get(B))))
                << where;
        } else {
            EXPECT_TRUE(info->Get(A) == info->Get(B)) << where;
        }
    }
}

TEST(FormWriter, ReadingTheWrittenTextGivesTheSameValues) {
    // Has to come before the read, which creates the probes and boxes from the class names in the
    // text.
    RegisterTestClasses();
    TTestForm original(nullptr);
    original.SetName("Form1");
    original.SetCaption("Round trip");

    auto* probe1 = Make<TProbe>(original, "Probe1");
    auto* probe2 = Make<TProbe>(original, "Probe2");
    // Holds all 256 byte values once, among them NUL, the quote, CR, LF and the bytes above 127,
    // so the quoting rules are tried on each of them.
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    probe1->SetText(everyByte);
    probe1->SetCount(-42);
    // The largest value a 16-bit signed property can hold.
    probe1->SetSmall(32767);
    probe1->SetFlag(true);
    probe1->SetShape(shTriangle);
    probe1->SetOptions(0b110);
    // An empty entry, a quote, a lone control character and a byte above 127 each need care in a
    // string list.
    probe1->SetItems({"", "x'y", "\t", "caf\xe9"});
    probe1->SetBuddy(probe2);
    Bind(*probe1, "Probe1Ping");

    auto* box1 = Make<TTestBox>(original, "Box1");
    auto* box2 = Make<TTestBox>(original, "Box2");
    box1->SetParent(&original);
    box1->SetHeight(30);
    box1->SetAlign(alTop);
    // Box2 is owned by the form but sits inside Box1, so the text has to nest it there and reading
    // has to restore that parent.
    box2->SetParent(box1);
    box2->SetBounds(5, 6, 40, 12);
    box2->SetVisible(false);

    auto* menu = Make<TMainMenu>(original, "MainMenu1");
    auto* file = Make<TMenuItem>(original, "File");
    auto* recent = Make<TMenuItem>(original, "Recent");
    auto* recentOne = Make<TMenuItem>(original, "RecentOne");
    auto* quit = Make<TMenuItem>(original, "Quit");
    menu->Add(file);
    file->Add(recent);
    file->Add(quit);
    recent->Add(recentOne);
    recentOne->SetChecked(true);
    quit->SetCaption("-");
    quit->SetEnabled(false);
    original.SetMenu(menu);

    const std::string written = WriteComponentToText(original);
    TTestForm copy(nullptr);
    // Published lets the reader fill the form's pointer fields and turn the name Probe1Ping back
    // into a handler. Without it the field checks below would meet null pointers.
    ASSERT_NO_THROW(ReadComponentFromText(copy, written, copy.Published())) << written;

    ExpectSameProperties(original, copy);
    // The loop only looks for the original's components in the copy. Equal counts rule out extra
    // ones.
    ASSERT_EQ(copy.ComponentCount(), original.ComponentCount());
    for (int i = 0; i < original.ComponentCount(); ++i) {
        TComponent* c = original.Components(i);
        TComponent* other = copy.FindComponent(c->Name());
        ASSERT_NE(other, nullptr) << c->Name();
        ExpectSameProperties(*c, *other);
    }
    // ExpectSameProperties goes through the published properties only, so the parents are checked
    // here, using the fields that the reader filled.
    EXPECT_EQ(NameOf(copy.Box2->Parent()), "Box1");
    EXPECT_EQ(NameOf(copy.RecentOne->Parent()), "Recent");
    // The copy writes the same text: nesting and order came through as well.
    EXPECT_EQ(WriteComponentToText(copy), written);
}

} // namespace
