#pragma once

#include <vcl/Controls.h>
#include <vcl/Export.h>
#include <vcl/TextEncoding.h>

#include <QFont>
#include <QMargins>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QVBoxLayout;

namespace vcl {

class TMainMenu;
class FormWidget;

enum TFormStyle { fsNormal, fsStayOnTop };
enum TPosition { poDesigned, poScreenCenter };
enum TFormBorderStyle { bsSizeable, bsSizeToolWin };
enum TCloseAction { caNone, caHide };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

// Measures text in the form's font.
class TEXTCONSOLEKIT_EXPORT TCanvas {
public:
    explicit TCanvas(const QWidget& Owner);
    ~TCanvas();
    int TextWidth(std::string_view Text) const;
    // Text's characters in Encoding. UTF-8 text beyond ASCII is measured a character at a
    // time, each character's advance asked once.
    int TextWidth(std::string_view Text, TTextEncoding Encoding) const;

private:
    const QWidget& FOwner;
    // Laying a line out to measure it takes microseconds. In a font where every printable
    // ASCII character has the same advance, such text is counted instead: the advance found
    // for FMeasuredFont, 0 when it has none.
    mutable std::optional<QFont> FMeasuredFont;
    mutable qreal FAsciiAdvance = 0;
    struct Utf8Measure;
    mutable std::unique_ptr<Utf8Measure> FUtf8;
};

// The program that a main form ends when it closes.
class TEXTCONSOLEKIT_EXPORT TProgram {
public:
    virtual void Terminate() = 0;

protected:
    ~TProgram() = default;
};

// A top-level window. Left, Top, Width and Height are its outer frame as the window manager
// draws it, title bar and borders included; ClientWidth and ClientHeight are the area inside,
// below the menu bar, where the child controls live.
class TEXTCONSOLEKIT_EXPORT TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    QWidget* ClientWidget() const override { return FClient; }

    int Left() const override;
    int Top() const override;
    int Width() const override;
    int Height() const override;
    // A size written to a hidden window lays its controls out at once and is reported to
    // OnResize, as a shown window's is.
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    // The size is cut to what a window may have on this desktop: the whole virtual screen with
    // the frame around it.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    // Showing a shown window brings it to the front and gives it the focus.
    void SetVisible(bool Value) override;

    std::string Caption() const;
    void SetCaption(const std::string& Value);
    // How the caption's bytes map to the title's characters; a change keeps the caption's
    // bytes. The default is teLatin1.
    TTextEncoding TextEncoding() const { return FTextEncoding; }
    void SetTextEncoding(TTextEncoding Value);

    // A change on a shown window re-creates it at the same place and size. The default is
    // fsNormal.
    TFormStyle FormStyle() const;
    void SetFormStyle(TFormStyle Value);
    // bsSizeToolWin makes a separate tool window. The default is bsSizeable.
    TFormBorderStyle BorderStyle() const;
    void SetBorderStyle(TFormBorderStyle Value);
    // poScreenCenter centres the window on the screen when it is first shown. The default is
    // poDesigned.
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }

    // The window's menu bar; nullptr for none. Removing the menu object from the form's
    // components takes the bar away, inserting a main menu into a form without one brings
    // it back.
    TMainMenu* Menu() const { return FMenu; }
    void SetMenu(TMainMenu* Value);

    // "System" is the fixed-pitch system font; other names are looked up as they are.
    std::string FontName() const { return FFontName; }
    void SetFontName(const std::string& Value);
    // Negative values are pixel heights, as in -13.
    int FontHeight() const;
    void SetFontHeight(int Value);
    const TCanvas& Canvas() const { return FCanvas; }

    // Whether the shown window keeps a plain QApplication host running: Qt ends such a program
    // when the last window that counts is closed. The default is true; a window that serves
    // another, such as a console's, turns it off. A TApplication ends with its main form instead.
    bool KeepsProgramRunning() const;
    void SetKeepsProgramRunning(bool Value);

    // Asks the window to close: OnClose decides whether it is hidden (the default) or stays.
    // A close that leaves the window hidden counts as done, so that it never holds up the
    // program's quitting.
    void Close();

    // Makes this the main form of Program, or no main form with nullptr: closing it with the
    // hide action ends Program, and minimising it minimises every other shown form with it.
    void SetMainFormOf(TProgram* Program) { FProgram = Program; }

    TNotifyEvent OnShow() const { return FOnShow; }
    void SetOnShow(TNotifyEvent Value) { FOnShow = std::move(Value); }
    TCloseEvent OnClose() const { return FOnClose; }
    void SetOnClose(TCloseEvent Value) { FOnClose = std::move(Value); }

protected:
    void ComponentInserted(TComponent* AComponent) override;
    void ComponentRemoved(TComponent* AComponent) override;

private:
    friend class FormWidget;
    void ApplyFont();
    void UpdateMenuBar();
    void SetWindowFlag(Qt::WindowType Flag, bool On);
    void SetSize(int AWidth, int AHeight);
    // The outer frame, from the window's own area and the extents it is measured with.
    QRect OuterRect() const;
    // Takes the extents the platform reports now, if they are new, and keeps the frame where
    // it was placed.
    void AdoptReportedFrame();
    bool HandleClose();
    // Centres a poScreenCenter form on the screen the first time it is shown.
    void PlaceOnFirstShow();

    FormWidget* FFormWidget;
    QWidget* FClient;
    QVBoxLayout* FLayout;
    TCanvas FCanvas;
    TMainMenu* FMenu = nullptr;
    TPosition FPosition = poDesigned;
    bool FShownOnce = false;
    // The frame's thickness that the outer geometry is measured with: the platform's once it
    // has reported them for this window, before that the extents last reported for any.
    QMargins FExtents;
    bool FExtentsReported = false;
    // Where the frame was last placed, while its extents are not reported yet.
    std::optional<QRect> FPlacedOuter;
    std::string FFontName;
    TTextEncoding FTextEncoding = teLatin1;
    TProgram* FProgram = nullptr;
    TNotifyEvent FOnShow;
    TCloseEvent FOnClose;
};

} // namespace vcl
