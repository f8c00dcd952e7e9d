/*
 * Tests the speed button and the bitmap button, both through their own methods and through the
 * properties published in their class information. The typed fixture puts a button on a shown
 * form, and the shared tests run once for each of the two types. What a button looks like is
 * judged by rendering the icon of its Qt widget and comparing pixels with the source bitmap. Tests
 * that hold for one type alone use an alias of the same fixture.
 */
#include "ModalAnswerer.h"

#include <vcl/Application.h>
#include <vcl/Buttons.h>
#include <vcl/Forms.h>
#include <vcl/SysUtils.h>
#include <vcl/TypInfo.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::string GlyphPath = ":/test/glyph.xpm"; // 4 x 3
const std::string PairPath = ":/test/pair.xpm";   // two 2 x 2 pictures side by side

// Brings the pixmap to one fixed format, because QImage counts images of different formats as
// unequal.
QImage Argb(const QPixmap& Pixmap) {
    return Pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// What the button shows in Mode, at the icon size it was given.
QImage Shown(const QAbstractButton& Button, QIcon::Mode Mode = QIcon::Normal) {
    return Argb(Button.icon().pixmap(Button.iconSize(), Mode));
}

// A strip of full height: with the pair picture, Left 0 and Left 2 at Width 2 give its two halves.
QImage Part(const vcl::TBitmap& Bitmap, int Left, int Width) {
    return Bitmap.Image().copy(Left, 0, Width, Bitmap.Height());
}

// A button of type T on a shown form, as a tool bar holds it.
template <class T> class Button : public ::testing::Test {
protected:
    Button() {
        FButton->SetParent(&FForm);
        FButton->SetBounds(0, 0, 25, 25);
        FForm.Show();
    }
    // The cast is unchecked, so a type added to ButtonTypes must have a widget derived from
    // QAbstractButton.
    QAbstractButton& Widget() const { return *static_cast<QAbstractButton*>(FButton->Widget()); }
    void ClickWithMouse() const { QTest::mouseClick(&Widget(), Qt::LeftButton); }

    // Must stay declared before FButton: members are built in this order, and the button takes the
    // address of the form as its owner. The fixture does not delete the button itself.
    vcl::TForm FForm{nullptr};
    T* FButton = new T(&FForm);
};

using ButtonTypes = ::testing::Types<vcl::TSpeedButton, vcl::TBitBtn>;
TYPED_TEST_SUITE(Button, ButtonTypes);

TYPED_TEST(Button, MouseClickRunsOnClickWithTheButtonAsSender) {
    std::vector<vcl::TObject*> senders;
    // Members are reached through this because the base class depends on the type parameter and
    // plain names would not be looked up there.
    this->FButton->SetOnClick([&](vcl::TObject* Sender) { senders.push_back(Sender); });
    this->ClickWithMouse();
    EXPECT_EQ(senders, std::vector<vcl::TObject*>{this->FButton});
    // Calling Click directly must reach the same handler, which makes two senders in all.
    this->FButton->Click();
    EXPECT_EQ(senders.size(), 2u);
}

TYPED_TEST(Button, DisabledButtonIgnoresTheMouse) {
    int clicks = 0;
    this->FButton->SetOnClick([&](vcl::TObject*) { ++clicks; });
    this->FButton->SetEnabled(false);
    this->ClickWithMouse();
    EXPECT_EQ(clicks, 0);
    // Enabling again shows that the handler was kept and that the first click was ignored, not
    // saved up: the count is 1, not 2.
    this->FButton->SetEnabled(true);
    this->ClickWithMouse();
    EXPECT_EQ(clicks, 1);
}

TYPED_TEST(Button, ExceptionFromOnClickIsShownAndTheProgramGoesOn) {
    ModalAnswerer answerer;
    auto seen = answerer.AcceptMessageBox();
    this->FButton->SetOnClick([](vcl::TObject*) { throw vcl::Exception("boom"); });
    this->ClickWithMouse();
    EXPECT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Text, "boom.");
    EXPECT_EQ(seen->Icon, QMessageBox::Critical);
    EXPECT_EQ(seen->Title.toStdString(), vcl::Application->Title());

    // A second handler and click prove that the button still works after the exception was shown.
    int clicks = 0;
    this->FButton->SetOnClick([&](vcl::TObject*) { ++clicks; });
    this->ClickWithMouse();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(answerer.Pending(), 0);
}

TYPED_TEST(Button, ShowsTheGlyphAtItsOwnSize) {
    vcl::TBitmap glyph(GlyphPath);
    this->FButton->SetGlyph(glyph);
    EXPECT_EQ(this->Widget().iconSize(), QSize(4, 3));
    EXPECT_EQ(Shown(this->Widget()), glyph.Image());

    // An empty bitmap takes the picture away, from the property and from the widget's icon alike.
    this->FButton->SetGlyph(vcl::TBitmap());
    EXPECT_TRUE(this->FButton->Glyph().Empty());
    EXPECT_TRUE(this->Widget().icon().isNull());
}

TYPED_TEST(Button, GlyphPropertyIsThePathOfThePicture) {
    const vcl::TClassInfo& info = TypeParam::StaticClassInfo();
    // Builds the button from class information alone, with an owner but no parent, so the property
    // has to work without a form.
    ASSERT_TRUE(info.Create);
    vcl::TComponent owner(nullptr);
    auto* button = dynamic_cast<TypeParam*>(info.Create(&owner));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Owner(), &owner);

    const vcl::TPropInfo* glyph = info.FindProperty("Glyph");
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->Kind, vcl::TPropKind::String);
    glyph->Set(*button, std::string(GlyphPath));
    EXPECT_EQ(std::get<std::string>(glyph->Get(*button)), GlyphPath);
    EXPECT_EQ(button->Glyph(), vcl::TBitmap(GlyphPath));

    // A path that cannot be loaded must throw and leave the former glyph and its path in place.
    EXPECT_THROW(glyph->Set(*button, std::string(":/test/missing.xpm")), vcl::Exception);
    EXPECT_EQ(std::get<std::string>(glyph->Get(*button)), GlyphPath);

    glyph->Set(*button, std::string());
    EXPECT_TRUE(button->Glyph().Empty());
    EXPECT_EQ(std::get<std::string>(glyph->Get(*button)), "");
}

TYPED_TEST(Button, OnClickPropertyBindsAHandler) {
    const vcl::TPropInfo* onClick = TypeParam::StaticClassInfo().FindProperty("OnClick");
    ASSERT_NE(onClick, nullptr);
    EXPECT_FALSE(onClick->EventAssigned(*this->FButton));
    int clicks = 0;
    // std::any remembers the exact type put into it, so the lambda is wrapped in a TNotifyEvent
    // first and not stored as its own closure type.
    onClick->SetEvent(*this->FButton,
                      std::any(vcl::TNotifyEvent([&](vcl::TObject*) { ++clicks; })));
    EXPECT_TRUE(onClick->EventAssigned(*this->FButton));
    this->ClickWithMouse();
    EXPECT_EQ(clicks, 1);
}

using SpeedButton = Button<vcl::TSpeedButton>;

TEST_F(SpeedButton, TwoGlyphsSplitIntoNormalAndDisabledLooks) {
    vcl::TBitmap pair(PairPath);
    FButton->SetGlyph(pair);
    // The count comes after the glyph, so the icon has to be rebuilt from a picture already set.
    // Glyph still returns the whole 4 x 2 picture while the icon shrinks to 2 x 2.
    FButton->SetNumGlyphs(2);
    EXPECT_EQ(FButton->Glyph(), pair);
    EXPECT_EQ(Widget().iconSize(), QSize(2, 2));
    EXPECT_EQ(Shown(Widget(), QIcon::Normal), Part(pair, 0, 2));
    EXPECT_EQ(Shown(Widget(), QIcon::Disabled), Part(pair, 2, 2));
    // Guards the two checks above: if the halves were alike, mixing up the looks would go
    // unnoticed.
    EXPECT_NE(Part(pair, 0, 2), Part(pair, 2, 2));

    // With one glyph the whole picture is the normal look and Qt greys it when disabled.
    FButton->SetNumGlyphs(1);
    EXPECT_EQ(Widget().iconSize(), QSize(4, 2));
    EXPECT_EQ(Shown(Widget(), QIcon::Normal), pair.Image());
    EXPECT_NE(Shown(Widget(), QIcon::Disabled), pair.Image());
}

TEST_F(SpeedButton, NumGlyphsOutsideOneAndTwoIsRefused) {
    const vcl::TPropInfo* numGlyphs =
        vcl::TSpeedButton::StaticClassInfo().FindProperty("NumGlyphs");
    ASSERT_NE(numGlyphs, nullptr);
    EXPECT_EQ(numGlyphs->MinValue, 1);
    EXPECT_EQ(numGlyphs->MaxValue, 2);
    // The property is set and read as std::int64_t, although SetNumGlyphs is called with a plain
    // int.
    numGlyphs->Set(*FButton, std::int64_t{2});
    EXPECT_EQ(FButton->NumGlyphs(), 2);
    for (int bad : {0, 3, -1})
        EXPECT_THROW(FButton->SetNumGlyphs(bad), vcl::Exception) << bad;
    // The refused values must not have changed the count of 2 set before.
    EXPECT_EQ(std::get<std::int64_t>(numGlyphs->Get(*FButton)), 2);
}

TEST_F(SpeedButton, TakesGlyphAndHintOfAHiddenButton) {
    auto* store = new vcl::TSpeedButton(&FForm);
    store->SetParent(&FForm);
    store->SetGlyph(vcl::TBitmap(GlyphPath));
    store->SetHint("TimeStamp Off");
    store->Hide();
    // The button starts with a different picture and hint, so that taking over the stored ones
    // makes a visible change.
    FButton->SetGlyph(vcl::TBitmap(PairPath));
    FButton->SetHint("TimeStamp On");

    FButton->SetGlyph(store->Glyph());
    FButton->SetHint(store->Hint());
    EXPECT_EQ(FButton->Glyph(), store->Glyph());
    // The name travels with the bitmap, so the copied glyph still knows its path.
    EXPECT_EQ(FButton->Glyph().Name(), GlyphPath);
    EXPECT_FALSE(FButton->Glyph() == vcl::TBitmap(PairPath));
    EXPECT_EQ(FButton->Hint(), "TimeStamp Off");
    EXPECT_EQ(Shown(Widget()), store->Glyph().Image());
}

TEST_F(SpeedButton, NeitherTabNorClickMovesTheKeyboardFocusToIt) {
    // A local with a Qt parent: it is destroyed before the fixture's form and takes itself off its
    // parent, so it is not deleted twice.
    QLineEdit edit(FForm.ClientWidget());
    edit.setGeometry(0, 30, 100, 20);
    edit.show();
    edit.setFocus();
    // Without the focus on the edit at the start, the checks below would say nothing about the
    // button.
    ASSERT_EQ(FForm.Widget()->focusWidget(), &edit);
    QTest::keyClick(&edit, Qt::Key_Tab);
    EXPECT_EQ(FForm.Widget()->focusWidget(), &edit);
    ClickWithMouse();
    EXPECT_EQ(FForm.Widget()->focusWidget(), &edit);
}

using BitBtn = Button<vcl::TBitBtn>;

TEST_F(BitBtn, CaptionIsLatin1AndEmptyByDefault) {
    EXPECT_EQ(FButton->Caption(), "");
    const vcl::TPropInfo* caption = vcl::TBitBtn::StaticClassInfo().FindProperty("Caption");
    ASSERT_NE(caption, nullptr);
    // The single byte E9 is e with an acute accent in Latin-1. The widget must hold it as the
    // Unicode character U+00E9, while Caption gives back the byte as it was set; the ampersand
    // stays in both.
    caption->Set(*FButton, std::string("&Entr\xE9"));
    EXPECT_EQ(FButton->Caption(), "&Entr\xE9");
    EXPECT_EQ(Widget().text(), QString::fromUtf8("&Entr\u00E9"));
}

} // namespace
