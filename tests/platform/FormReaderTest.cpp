/*
 * Reads form definitions from text into a test form and checks the created components, their
 * properties, the order of writer calls and the error raised for bad text. The tests tell several
 * stages apart: the syntax of the whole text is checked before a component exists, then components
 * are created and their properties set, then component references are resolved, and finally Loaded
 * runs. A syntax error leaves the form empty, while a later error leaves it the components made so
 * far. The probes share one call log, which the fixture clears before a test.
 */
#include <vcl/FormReader.h>

#include "FormTestClasses.h"

#include <vcl/FormSyntax.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using namespace vcl;

namespace {

class FormReader : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration has to come before reading, since a definition names its classes as text
        // and an unknown name is refused.
        RegisterTestClasses();
        TProbe::Calls().clear();
    }
    // Published() supplies the fields and methods by which names in the text are tied to this
    // form.
    void Read(std::string_view Text) { ReadComponentFromText(Form, Text, Form.Published()); }

    // csLoading is off on the form and every component it owns.
    bool NothingLoading() const {
        bool loading = Form.ComponentState().Contains(csLoading);
        // Nested components are owned by the form as well, so this flat loop reaches them too.
        for (int i = 0; i < Form.ComponentCount(); ++i)
            loading = loading || Form.Components(i)->ComponentState().Contains(csLoading);
        return !loading;
    }

    TTestForm Form{nullptr};
};

TEST_F(FormReader, AppliesPropertiesInWrittenOrderWhileLoadingAndResolvesReferencesLast) {
    Read(R"(object Form1: TTestForm
  Caption = 'Probe Form'
  object Probe1: TProbe
    Text = 'first'
    Buddy = Probe2
    Count = -2147483648
    Options = [opUnderline, opBold]
    Flag = True
    Small = -32768
    Shape = shTriangle
    Items.Strings = (
      'tea'
      'coffee')
  end
  object Probe2: TProbe
    Options = []
    Small = 32767
  end
end
)");
    EXPECT_EQ(Form.Name(), "Form1");
    EXPECT_EQ(Form.Caption(), "Probe Form");
    ASSERT_NE(Form.Probe1, nullptr);
    ASSERT_NE(Form.Probe2, nullptr);
    EXPECT_EQ(Form.Probe1->Name(), "Probe1");
    EXPECT_EQ(Form.Probe1->Owner(), &Form);
    EXPECT_EQ(Form.Probe2->Owner(), &Form);

    const TProbe& p = *Form.Probe1;
    EXPECT_EQ(p.Text(), "first");
    // 2147483648 does not fit an int, so the lowest int is written as a subtraction.
    EXPECT_EQ(p.Count(), -2147483647 - 1);
    // The two elements arrive as a mask with bits 0 and 2 set, 1 + 4 = 5.
    EXPECT_EQ(p.Options(), 0b101u);
    EXPECT_TRUE(p.Flag());
    EXPECT_EQ(p.Small(), -32768);
    EXPECT_EQ(p.Shape(), shTriangle);
    EXPECT_EQ(p.Items(), (std::vector<std::string>{"tea", "coffee"}));
    EXPECT_EQ(p.Buddy(), Form.Probe2);
    EXPECT_EQ(Form.Probe2->Small(), 32767);

    // The reference to Probe2, declared later, is set once everything else was read; Loaded
    // runs in creation order, the form's last.
    std::vector<TWriterCall> expected{
        {"Probe1", "Text", true},          {"Probe1", "Count", true},   {"Probe1", "Options", true},
        {"Probe1", "Flag", true},          {"Probe1", "Small", true},   {"Probe1", "Shape", true},
        {"Probe1", "Items.Strings", true}, {"Probe2", "Options", true}, {"Probe2", "Small", true},
        {"Probe1", "Buddy", true},         {"Probe1", "Loaded", true},  {"Probe2", "Loaded", true},
        {"Form1", "Loaded", true}};
    // Buddy is written second in Probe1 but is the tenth of the thirteen calls, after the nine
    // other property writes. It has to wait because Probe2 does not exist yet when its line is
    // reached.
    EXPECT_EQ(TProbe::Calls(), expected);
    EXPECT_TRUE(NothingLoading());
}

struct StringCase {
    const char* Written;
    std::string Value;
};

TEST_F(FormReader, ReadsQuotesAndCharacterCodesInStrings) {
    // Quoted parts and character codes that touch form one string: #72'i'#33 is byte 72, then i,
    // then byte 33, which gives "Hi!". Inside quotes a doubled quote stands for one, so four
    // quotes in a row are a string of a single quote. The value of #0#255 needs an explicit
    // length, as its zero byte would otherwise end it.
    const StringCase cases[] = {
        {"''", ""},
        {"'It''s'", "It's"},
        {"'a'#13#10'b'", "a\r\nb"},
        {"#72'i'#33", "Hi!"},
        {"#0#255", std::string("\0\xff", 2)},
        {"'caf\xe9'", "caf\xe9"},
        {"''''", "'"},
    };
    for (const auto& c : cases) {
        // Each case gets a new form, because a second Probe1 in the same form would be refused as
        // a duplicate.
        TTestForm form(nullptr);
        std::string text =
            "object F: TTestForm\n object Probe1: TProbe\n  Text = " + std::string(c.Written) +
            "\n end\nend\n";
        ReadComponentFromText(form, text, form.Published());
        EXPECT_EQ(form.Probe1->Text(), c.Value) << c.Written;
    }
}

TEST_F(FormReader, AddsNestedMenuItemsInOrderAndAttachesTheMenuByReference) {
    Read(R"(object Form1: TTestForm
  Menu = MainMenu1
  object MainMenu1: TMainMenu
    object File: TMenuItem
      Caption = '&File'
      object Open: TMenuItem
        Caption = '&Open'
      end
      object Recent: TMenuItem
        Caption = '&Recent'
        object RecentOne: TMenuItem
          Caption = 'One'
          Checked = True
        end
      end
      object Quit: TMenuItem
        Caption = '-'
      end
    end
    object Help: TMenuItem
      Caption = '&Help'
      Enabled = False
    end
  end
end
)");
    TMainMenu* menu = Form.MainMenu1;
    ASSERT_NE(menu, nullptr);
    // Menu is written before MainMenu1 is created, so this holds through the late resolving of
    // references.
    EXPECT_EQ(Form.Menu(), menu);
    ASSERT_EQ(menu->Count(), 2);
    EXPECT_EQ(menu->Items(0), Form.File);
    EXPECT_EQ(menu->Items(1), Form.Help);
    ASSERT_EQ(Form.File->Count(), 3);
    EXPECT_EQ(Form.File->Items(0), Form.Open);
    EXPECT_EQ(Form.File->Items(1), Form.Recent);
    EXPECT_EQ(Form.File->Items(2), Form.Quit);
    // RecentOne is three levels down in the menu and still lands in a field of the form; the
    // nesting decides its parent item.
    ASSERT_EQ(Form.Recent->Count(), 1);
    EXPECT_EQ(Form.Recent->Items(0), Form.RecentOne);
    EXPECT_EQ(Form.RecentOne->Parent(), Form.Recent);
    EXPECT_TRUE(Form.RecentOne->Checked());
    EXPECT_FALSE(Form.Help->Enabled());
    EXPECT_EQ(Form.Quit->Caption(), "-");
    // The Qt side follows: the bar's menus and the drop-downs' entries in the same order.
    EXPECT_EQ(menu->MenuBar()->actions(),
              (QList<QAction*>{Form.File->Action(), Form.Help->Action()}));
    ASSERT_NE(Form.File->SubMenu(), nullptr);
    EXPECT_EQ(Form.File->SubMenu()->actions(),
              (QList<QAction*>{Form.Open->Action(), Form.Recent->Action(), Form.Quit->Action()}));
    EXPECT_TRUE(NothingLoading());
}

TEST_F(FormReader, PlacesControlsInTheWindowedControlTheyAreNestedIn) {
    Read(R"(object Form1: TTestForm
  Width = 300
  Height = 200
  object Box1: TTestBox
    Height = 25
    Align = alBottom
    object Box2: TTestBox
      Left = 3
      Top = 4
      Width = 50
      Height = 10
    end
  end
end
)");
    ASSERT_NE(Form.Box1, nullptr);
    ASSERT_NE(Form.Box2, nullptr);
    EXPECT_EQ(Form.Box1->Parent(), &Form);
    EXPECT_EQ(Form.Box2->Parent(), Form.Box1);
    EXPECT_EQ(Form.Box1->Widget()->parentWidget(), Form.ClientWidget());
    EXPECT_EQ(Form.Box2->Widget()->parentWidget(), Form.Box1->Widget());
    // Nesting sets the parent, while ownership stays with the form.
    EXPECT_EQ(Form.Box2->Owner(), &Form);
    EXPECT_EQ(Form.Box2->Widget()->geometry(), QRect(3, 4, 50, 10));
    // Aligned to the bottom of the client area, across its whole width.
    QRect client = Form.ClientWidget()->rect();
    // The client area is measured instead of assumed to be the written 300 by 200; at a height of
    // 200 the box would sit at y 175. Box1 has no written width because the alignment supplies it.
    EXPECT_EQ(Form.Box1->Widget()->geometry(), QRect(0, client.height() - 25, client.width(), 25));
}

TEST_F(FormReader, BindsEventsToTheFormsMethodsByName) {
    Read(R"(object Form1: TTestForm
  OnShow = FormShow
  object Probe1: TProbe
    OnPing = probe1ping
  end
end
)");
    ASSERT_TRUE(Form.Probe1->OnPing());
    // The handler is called directly, so Pings shows which method was bound and that the sender is
    // passed on.
    Form.Probe1->OnPing()(Form.Probe1);
    EXPECT_EQ(Form.Pings, (std::vector<TObject*>{Form.Probe1}));
    // The binding keeps the name as written, and the event's declared name.
    EXPECT_EQ(Form.Probe1->EventBinding("OnPing"), "probe1ping");
    EXPECT_EQ(Form.EventBinding("OnShow"), "FormShow");

    Form.Show();
    EXPECT_EQ(Form.Shows, (std::vector<TObject*>{&Form}));
    Form.Hide();
}

TEST_F(FormReader, ErrorAfterSomeComponentsLeavesThemOwnedWithLoadingCleared) {
    // The probe's own writer refuses a Count of 13. The text is well formed, so the error comes
    // when both probes exist already, and Probe2 counts among the owned components although its
    // property failed.
    EXPECT_THROW(Read(R"(object Form1: TTestForm
  object Probe1: TProbe
    Count = 1
  end
  object Probe2: TProbe
    Count = 13
  end
end
)"),
                 EReadError);
    EXPECT_EQ(Form.ComponentCount(), 2);
    ASSERT_NE(Form.Probe1, nullptr);
    EXPECT_EQ(Form.Probe1->Owner(), &Form);
    EXPECT_EQ(Form.Probe1->Count(), 1);
    EXPECT_TRUE(NothingLoading());
    for (const auto& call : TProbe::Calls())
        EXPECT_NE(call.Property, "Loaded") << "Loaded must not run after a failed read";
}

TEST_F(FormReader, EveryTruncatedDefinitionIsRefusedBeforeAnythingIsCreated) {
    // The text ends right after the last "end", without a line break. With one, the text cut by a
    // single character would still be complete and would be read without an error.
    const std::string text = R"(object Form1: TTestForm
  Caption = 'It''s'#13'x'
  Menu = MainMenu1
  object Probe1: TProbe
    Count = -12
    Options = [opBold, opItalic]
    Items.Strings = (
      'a'
      'b')
  end
  object MainMenu1: TMainMenu
  end
end)";
    {
        // The uncut text has to be readable, or the errors below would prove nothing about the
        // cuts.
        TTestForm whole(nullptr);
        ASSERT_NO_THROW(ReadComponentFromText(whole, text, whole.Published()));
    }
    for (std::size_t length = 0; length < text.size(); ++length) {
        TTestForm form(nullptr);
        EXPECT_THROW(ReadComponentFromText(form, text.substr(0, length), form.Published()),
                     EReadError)
            << "length " << length;
        // This holds even for the longest cut, which contains both inner objects complete and
        // lacks just the last letter of the final "end".
        EXPECT_EQ(form.ComponentCount(), 0) << "length " << length;
        EXPECT_EQ(form.Name(), "") << "length " << length;
    }
}

TEST_F(FormReader, ReadsADefinitionFromAFileAndRefusesAMissingOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString path = dir.filePath("Form1.txt");
    // The temporary stream is closed at the end of this statement, so the content is in the file
    // before it is read. The lines end in CR LF here, unlike in the other definitions.
    std::ofstream(path.toStdString()) << "object Form1: TTestForm\r\n  Caption = 'From file'\r\n"
                                         "  object Probe1: TProbe\r\n  end\r\nend\r\n";
    ReadComponentResource(Form, path, Form.Published());
    EXPECT_EQ(Form.Caption(), "From file");
    EXPECT_NE(Form.Probe1, nullptr);

    TTestForm other(nullptr);
    EXPECT_THROW(ReadComponentResource(other, dir.filePath("missing.txt"), other.Published()),
                 EReadError);
}

struct BadInput {
    // Becomes part of the test's name, so it has to be unique and free of spaces and punctuation.
    const char* Name;
    std::string Text;
    // Counted from 1. It is where the reader notices the error, which can be below the line that
    // causes it.
    int Line;
    const char* Fragment;
};

// Keeps the output to the case's name; googletest would otherwise dump the bytes of the struct.
std::ostream& operator<<(std::ostream& Out, const BadInput& Case) {
    return Out << Case.Name;
}

// A form with Depth nested boxes, the innermost on line Depth + 1.
std::string NestedBoxes(int Depth) {
    std::string text = "object Form1: TTestForm\n";
    for (int i = 0; i < Depth; ++i)
        text += "object Box" + std::to_string(i) + ": TTestBox\n";
    for (int i = 0; i <= Depth; ++i)
        text += "end\n";
    return text;
}

// One probe with Body as its properties, on lines 3 and on.
std::string Probe(const std::string& Body) {
    return "object Form1: TTestForm\n  object Probe1: TProbe\n" + Body + "\n  end\nend\n";
}

// FormReader derives from ::testing::Test already, so the parameter comes through
// WithParamInterface; TestWithParam would bring in that base a second time.
class FormReaderBadInput : public FormReader, public ::testing::WithParamInterface<BadInput> {};

TEST_P(FormReaderBadInput, RaisesReadErrorNamingTheLine) {
    const BadInput& c = GetParam();
    // EXPECT_THROW would check the type alone, but the line and message of the exception are
    // needed here. If nothing is thrown, FAIL ends the test.
    try {
        Read(c.Text);
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Line(), c.Line) << e.what();
        EXPECT_NE(e.Message().find("Line " + std::to_string(c.Line) + ": "), std::string::npos)
            << e.what();
        EXPECT_NE(e.Message().find(c.Fragment), std::string::npos) << e.what();
    }
    // The flags have to be clear both after a syntax error, when nothing was created, and after a
    // failure midway.
    EXPECT_TRUE(NothingLoading());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormReaderBadInput,
    ::testing::Values(
        BadInput{"Empty", "", 1, "'object' expected but end of text found"},
        BadInput{"NotAnObject", "\n\n  Left = 3", 3, "'object' expected but 'Left' found"},
        BadInput{"OtherRootClass", "object Form1: TForm1\nend", 1,
                 "The definition is of TForm1, not TTestForm"},
        BadInput{"UnterminatedString", Probe("    Text = 'abc\n    Count = 1"), 3,
                 "Unterminated string"},
        BadInput{"StringEndsTheText", "object Form1: TTestForm\n  Caption = 'abc", 2,
                 "Unterminated string"},
        BadInput{"CharacterCodeTooBig", Probe("Text = 'a'#256"), 3, "Character code out of range"},
        BadInput{"CharacterCodeMissing", Probe("Text = #x"), 3, "Character code expected"},
        BadInput{"InvalidCharacter", Probe("Count = @"), 3, "Invalid character '@'"},
        BadInput{"ControlCharacter", Probe("Count = \x01"), 3, "Invalid character #1"},
        BadInput{"DotWithoutName", Probe("Items. = ()"), 3, "Identifier expected after '.'"},
        BadInput{"MissingEquals", Probe("Count 5"), 3, "'=' expected but integer 5 found"},
        BadInput{"MissingValue", Probe("Count =\n  Flag = True"), 4,
                 "Property, 'object' or 'end' expected but '=' found"},
        BadInput{"ValueIsEnd", Probe("Count ="), 4, "Property value expected but 'end' found"},
        BadInput{"UnterminatedList", Probe("Items.Strings = ('a'\n'b'\n"), 6,
                 "')' expected but 'end' found"},
        BadInput{"IdentifierInList", Probe("Items.Strings = ('a' b)"), 3,
                 "')' expected but 'b' found"},
        BadInput{"UnterminatedSet", Probe("Options = [opBold"), 4, "']' expected but 'end'"},
        BadInput{"MissingEnd", "object Form1: TTestForm\n  object Probe1: TProbe\n  end\n\n", 3,
                 "'object' or 'end' expected but end of text found"},
        BadInput{"PropertyAfterObject",
                 "object Form1: TTestForm\n  object Probe1: TProbe\n  end\n  Caption = 'x'\nend", 4,
                 "'object' or 'end' expected but 'Caption' found"},
        BadInput{"TrailingGarbage", "object Form1: TTestForm\nend\nend", 3,
                 "End of text expected but 'end' found"},
        BadInput{"DottedComponentName", "object Form1: TTestForm\n  object A.B: TProbe\n", 2,
                 "Component name expected"},
        BadInput{"HugeNumber", Probe("Count = 99999999999999999999999999"), 3,
                 "Integer 99999999999999999999999999 out of range"},
        // What follows the number stays out of the message.
        BadInput{"HugeNumberThenMore", Probe("Count = -99999999999999999999\n  Flag = True"), 3,
                 "Integer -99999999999999999999 out of range"},
        BadInput{"JustPastInt64", Probe("Count = 9223372036854775808"), 3, "out of range"},
        BadInput{"DigitsThenLetters", Probe("Count = 12ab"), 3, "Invalid integer"},
        BadInput{"TooDeep", NestedBoxes(MaxFormNesting), MaxFormNesting + 1,
                 "nested more than 64 levels deep"},
        // One level less is read, up to the first box without a field.
        BadInput{"DeepestAllowed", NestedBoxes(MaxFormNesting - 1), 2,
                 "TTestForm has no field 'Box0'"},
        BadInput{"UnknownClass", "object Form1: TTestForm\n  object Probe1: TNoSuch\n  end\nend", 2,
                 "Unknown class 'TNoSuch'"},
        BadInput{"ClassWithoutCreator",
                 "object Form1: TTestForm\n  object Box1: TWinControl\n  end\nend", 2,
                 "Class TWinControl cannot be created"},
        BadInput{"UnknownProperty", Probe("    Count = 1\n    Colour = 3"), 4,
                 "Unknown property 'Colour' of TProbe"},
        BadInput{"NameProperty", Probe("Name = 'Other'"), 3, "The name of TProbe belongs"},
        BadInput{"StringForInteger", Probe("Count = '1'"), 3,
                 "property 'Count' of TProbe needs an integer"},
        BadInput{"IntegerForBoolean", Probe("Flag = 1"), 3, "needs True or False"},
        BadInput{"OtherIdentifierForBoolean", Probe("Flag = Yes"), 3, "needs True or False"},
        BadInput{"UnknownEnumeration", Probe("Shape = shHexagon"), 3,
                 "'shHexagon' is not a value of the property 'Shape'"},
        BadInput{"IntegerForEnumeration", Probe("Shape = 1"), 3, "needs one of shCircle"},
        BadInput{"UnknownSetElement", Probe("Options = [opBold, opWide]"), 3,
                 "'opWide' is not a value of the property 'Options'"},
        BadInput{"IdentifierForSet", Probe("Options = opBold"), 3, "needs a set in brackets"},
        BadInput{"StringForStringList", Probe("Items.Strings = 'a'"), 3, "needs a list of strings"},
        BadInput{"ListForString", Probe("Text = ('a')"), 3, "needs a quoted string"},
        BadInput{"StringForReference", Probe("Buddy = 'Probe1'"), 3, "needs a component name"},
        BadInput{"AboveSmallRange", Probe("Small = 32768"), 3,
                 "32768 is out of range for the property 'Small' of TProbe (-32768..32767)"},
        BadInput{"BelowSmallRange", Probe("Small = -32769"), 3, "out of range"},
        BadInput{"AboveIntegerRange", Probe("Count = 2147483648"), 3, "out of range"},
        BadInput{"WriterRefuses", Probe("Count = 1\nCount = 13"), 4, "Count 13 is refused"},
        BadInput{"NoField", "object Form1: TTestForm\n  object Probe9: TProbe\n  end\nend", 2,
                 "TTestForm has no field 'Probe9'"},
        BadInput{"FieldOfOtherClass",
                 "object Form1: TTestForm\n  object Probe1: TTestBox\n  end\nend", 2,
                 "The field 'Probe1' of TTestForm cannot hold a TTestBox"},
        BadInput{"DuplicateName",
                 "object Form1: TTestForm\n  object Probe1: TProbe\n  end\n"
                 "  object probe1: TProbe\n  end\nend",
                 4, "A component named 'probe1' already exists"},
        BadInput{"MenuItemInAControl",
                 "object Form1: TTestForm\n  object Box1: TTestBox\n    object File: TMenuItem\n"
                 "    end\n  end\nend",
                 3, "A TMenuItem cannot be placed in a TTestBox"},
        BadInput{"ControlInAMenu",
                 "object Form1: TTestForm\n  object MainMenu1: TMainMenu\n"
                 "    object Box1: TTestBox\n    end\n  end\nend",
                 3, "A TTestBox cannot be placed in a TMainMenu"},
        BadInput{"UnknownMethod", Probe("OnPing = Probe1Pong"), 3,
                 "TTestForm has no method 'Probe1Pong'"},
        BadInput{"MethodOfOtherType", Probe("OnPing = FormClose"), 3,
                 "does not fit the event OnPing"},
        BadInput{"StringForEvent", Probe("OnPing = 'Probe1Ping'"), 3, "needs a method name"},
        BadInput{"UnknownReference", Probe("Buddy = Probe1\n\n    Buddy = Probe7"), 5,
                 "Component 'Probe7' not found"},
        BadInput{"ReferenceOfOtherType",
                 "object Form1: TTestForm\n  object Box1: TTestBox\n  end\n"
                 "  object Probe1: TProbe\n    Buddy = Box1\n  end\nend",
                 5, "Invalid property value for Buddy"}),
    [](const ::testing::TestParamInfo<BadInput>& Info) { return std::string(Info.param.Name); });

} // namespace
