#pragma once

#include <vcl/Controls.h>
#include <vcl/Export.h>
#include <vcl/Graphics.h>

#include <string>

class QPushButton;
class QToolButton;

namespace vcl {

// A flat tool-bar button with a picture. It never takes the keyboard focus, so clicking it
// leaves the focus where it was and the Tab key passes it by.
class TEXTCONSOLEKIT_EXPORT TSpeedButton : public TControl {
public:
    explicit TSpeedButton(TComponent* AOwner);

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    // The picture as set; the button shows it at its own pixel size. The default is empty.
    const TBitmap& Glyph() const { return FGlyph; }
    void SetGlyph(const TBitmap& Value);
    // With 2 the glyph holds two pictures side by side: the normal look on the left, the
    // disabled look on the right; with 1 a disabled button greys its only picture. Other
    // values raise Exception. The default is 1.
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value);

    TNotifyEvent OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
    // Does what a click does: runs OnClick.
    void Click();
    // Shows what Source shows: its glyph and its hint.
    void CopyGlyphAndHint(const TSpeedButton& Source);

    QToolButton* Button() const;

private:
    void UpdateIcon();

    TBitmap FGlyph;
    int FNumGlyphs = 1;
    TNotifyEvent FOnClick;
};

// A push button with a picture and an optional caption.
class TEXTCONSOLEKIT_EXPORT TBitBtn : public TControl {
public:
    explicit TBitBtn(TComponent* AOwner);

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    // The picture as set, shown at its own pixel size. The default is empty.
    const TBitmap& Glyph() const { return FGlyph; }
    void SetGlyph(const TBitmap& Value);
    // Shown beside the glyph, with & marking the accelerator. The default is empty.
    std::string Caption() const;
    void SetCaption(const std::string& Value);

    TNotifyEvent OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
    // Does what a click does: runs OnClick.
    void Click();

    QPushButton* Button() const;

private:
    TBitmap FGlyph;
    TNotifyEvent FOnClick;
};

} // namespace vcl
