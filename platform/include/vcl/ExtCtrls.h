#pragma once

#include <vcl/Classes.h>
#include <vcl/Controls.h>
#include <vcl/Export.h>

#include <memory>
#include <string>

class QTimer;

namespace vcl {

enum TBevelCut { bvNone, bvRaised, bvLowered };

class PanelWidget;

// A container with an optional bevelled frame and a caption centred in it. Aligned children
// are placed inside the frame.
class TEXTCONSOLEKIT_EXPORT TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    std::string Caption() const;
    void SetCaption(const std::string& Value);
    // The frame drawn around the panel, one pixel wide. The default is bvRaised.
    TBevelCut BevelOuter() const;
    void SetBevelOuter(TBevelCut Value);

private:
    PanelWidget* FPanelWidget;
};

enum TBevelShape { bsBox, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };
enum TBevelStyle { bsLowered, bsRaised };

class BevelWidget;

// A decorative sunken or raised frame, or a line two pixels wide along one edge.
class TEXTCONSOLEKIT_EXPORT TBevel : public TControl {
public:
    explicit TBevel(TComponent* AOwner);

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    // The default is bsBox.
    TBevelShape Shape() const;
    void SetShape(TBevelShape Value);
    // The default is bsLowered.
    TBevelStyle Style() const;
    void SetStyle(TBevelStyle Value);

private:
    BevelWidget* FBevelWidget;
};

// A non-visual component that calls OnTimer every Interval milliseconds while it is enabled.
// It runs only while Enabled is true, Interval is above 0 and OnTimer is assigned.
class TEXTCONSOLEKIT_EXPORT TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    // The default is true.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // In milliseconds. The default is 1000.
    int Interval() const;
    void SetInterval(int Value);

    TNotifyEvent OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);

private:
    void UpdateTimer();

    std::unique_ptr<QTimer> FTimer;
    bool FEnabled = true;
    TNotifyEvent FOnTimer;
};

} // namespace vcl
