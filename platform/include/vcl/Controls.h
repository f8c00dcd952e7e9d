#pragma once

#include <vcl/Classes.h>
#include <vcl/Export.h>

#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;
// The handler may change Key.
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TPasteLinesEvent = std::function<void(TObject* Sender, int Lines, bool& Send)>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TWinControl;

// A visible control. It keeps its Qt widget and destroys it with itself; its visible state
// (geometry, visibility, enabled state, hint) lives in that widget and is read back from it.
class TEXTCONSOLEKIT_EXPORT TControl : public TComponent {
public:
    ~TControl() override;

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    QWidget* Widget() const { return FWidget.get(); }

    TWinControl* Parent() const { return FParent; }
    // Places the control into Container (nullptr takes it out).
    virtual void SetParent(TWinControl* Container);

    virtual int Left() const;
    virtual int Top() const;
    virtual int Width() const;
    virtual int Height() const;
    virtual void SetLeft(int Value);
    virtual void SetTop(int Value);
    virtual void SetWidth(int Value);
    virtual void SetHeight(int Value);
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    // The control's own visibility flag: true also while its parent is hidden.
    virtual bool Visible() const;
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // The control's own enabled flag, regardless of its parent.
    virtual bool Enabled() const;
    virtual void SetEnabled(bool Value);

    std::string Hint() const;
    void SetHint(const std::string& Value);
    // Whether the hint pops up over the control. The default is false.
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);

    // Called after the window that holds the control was re-created by a style change.
    virtual void WindowRecreated() {}

protected:
    // Widget becomes the control's; a subclass passes the widget it has made for itself.
    TControl(TComponent* AOwner, QWidget* Widget);

private:
    // Qt never deletes it: a container gives its children back before its own widget goes.
    std::unique_ptr<QWidget> FWidget;
    TWinControl* FParent = nullptr;
    TAlign FAlign = alNone;
    bool FShowHint = false;
    std::unique_ptr<class HintFilter> FHintFilter;
};

// A control that holds other controls and lays out the aligned ones.
class TEXTCONSOLEKIT_EXPORT TWinControl : public TControl {
public:
    ~TWinControl() override;

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const { return FControls.at(Index); }

    // The widget that child controls are placed into.
    virtual QWidget* ClientWidget() const { return Widget(); }
    int ClientWidth() const;
    int ClientHeight() const;

    void WindowRecreated() override;

    // Gives the control the keyboard focus.
    void SetFocus();

    // Places the aligned children: top and bottom ones across the full width, then left and
    // right ones, then the client-aligned one in what is left.
    void AlignControls();

    // Called after every change of the control's size.
    TNotifyEvent OnResize() const { return FOnResize; }
    void SetOnResize(TNotifyEvent Value) { FOnResize = std::move(Value); }

protected:
    TWinControl(TComponent* AOwner, QWidget* Widget);
    // Runs after the client widget changed its size; the default aligns and calls OnResize.
    virtual void Resized();
    // Qt lays out a hidden container only when it is shown: this aligns the controls now, and
    // those inside the contained containers, raising their OnResize as a shown one would.
    void ArrangeWhileHidden();
    // For a container whose ClientWidget is not its Widget: watch that one's size instead.
    void WatchResizesOf(QWidget* Client);

private:
    friend class TControl;
    friend class ResizeFilter;
    std::vector<TControl*> FControls;
    TNotifyEvent FOnResize;
    std::unique_ptr<class ResizeFilter> FResizeFilter;
};

} // namespace vcl
