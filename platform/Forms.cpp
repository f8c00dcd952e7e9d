#include <vcl/Forms.h>

#include "FrameExtents.h"

#include <vcl/DesktopFont.h>
#include <vcl/Events.h>
#include <vcl/Guard.h>
#include <vcl/Menus.h>
#include <vcl/TextCodec.h>
#include <vcl/TypInfo.h>

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace vcl {

namespace {

bool IsPrintableAscii(char C) {
    return C >= ' ' && C <= '~';
}

// The advance of every printable ASCII character in Font, or 0 unless they all share one and
// a text's laid-out width is their sum (no kerning, no ligatures). Font information's fixed
// pitch is not asked: fontconfig leaves it unset for some monospaced fonts.
qreal UniformAsciiAdvance(const QFont& Font) {
    if (Font.letterSpacing() != 0 || Font.wordSpacing() != 0 ||
        Font.capitalization() != QFont::MixedCase)
        return 0;
    const QFontMetricsF metrics(Font);
    const qreal advance = metrics.horizontalAdvance(QChar(' '));
    QString sample;
    for (char c = ' '; c <= '~'; ++c) {
        if (metrics.horizontalAdvance(QChar(c)) != advance)
            return 0;
        sample += QChar(c);
    }
    // Pairs that fonts kern or join.
    sample += "AVAWAYToTaLTffffiflVA";
    return metrics.horizontalAdvance(sample) == advance * static_cast<qreal>(sample.size())
               ? advance
               : 0;
}

} // namespace

int TCanvas::TextWidth(std::string_view Text) const {
    const QFont& font = FOwner.font();
    if (FMeasuredFont != font) {
        FMeasuredFont = font;
        FAsciiAdvance = UniformAsciiAdvance(font);
    }
    if (FAsciiAdvance > 0 && std::all_of(Text.begin(), Text.end(), IsPrintableAscii))
        return qRound(FAsciiAdvance * static_cast<qreal>(Text.size()));
    return QFontMetrics(font).horizontalAdvance(Latin1(Text));
}

// The form's top-level widget: forwards showing and closing to the form, and tells it when
// the window manager may have framed the window anew.
class FormWidget : public QWidget {
public:
    explicit FormWidget(TForm& Form)
        : FForm(Form) {}

protected:
    bool event(QEvent* Event) override {
        if (Event->type() == QEvent::ApplicationFontChange)
            FollowDesktopFont(*this);
        if (Event->type() != FrameExtentsEvent)
            return QWidget::event(Event);
        Guarded([this] { FForm.AdoptReportedFrame(); });
        return true;
    }
    void showEvent(QShowEvent* Event) override {
        QWidget::showEvent(Event);
        if (Event->spontaneous())
            return;
        const TWeakComponent<TForm> form(&FForm);
        Guarded([this] {
            FForm.AdoptReportedFrame();
            RaiseEvent(FForm.FOnShow, &FForm);
        });
        // An error box shown by the guard ran events, which may have destroyed the form.
        if (!form)
            return;
        // After OnShow, which may resize the form. The native window exists by now, so its
        // frame counts where the platform knows it before mapping.
        FForm.PlaceOnFirstShow();
    }
    void closeEvent(QCloseEvent* Event) override {
        bool hide = true;
        const TWeakComponent<TForm> form(&FForm);
        Guarded([&] { hide = FForm.HandleClose(); });
        // An error box shown by the guard ran events, which may have destroyed the form.
        if (!form)
            return;
        // The form hides itself (or stays); Qt must not close it behind its back.
        if (hide)
            FForm.SetVisible(false);
        // A window gone from the screen is closed for Qt, whether the form hid it or a handler
        // did: Qt's quit gives up on a close that is refused.
        Event->setAccepted(!isVisible());
    }
    void changeEvent(QEvent* Event) override {
        QWidget::changeEvent(Event);
        if (Event->type() == QEvent::WindowStateChange && FForm.FProgram)
            FollowMainForm();
    }

private:
    // Minimising the main form minimises the whole application: every other shown window
    // goes with it and comes back when the main form is restored.
    void FollowMainForm() {
        const bool minimized = isMinimized();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window == this || !dynamic_cast<FormWidget*>(window) || !window->isVisible())
                continue;
            window->setWindowState(minimized ? window->windowState() | Qt::WindowMinimized
                                             : window->windowState() & ~Qt::WindowMinimized);
        }
    }

    TForm& FForm;
};

namespace {

// A form is a window to assistive technology while it is one; embedded in a host's widget it
// is a part of that window.
class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(QWidget* Form)
        : QAccessibleWidget(Form) {}
    QAccessible::Role role() const override {
        return widget()->isWindow() ? QAccessible::Window : QAccessible::Client;
    }
};

// The form's widget has no class name of its own for Qt, so it is told by its type.
QAccessibleInterface* CreateFormAccessible(const QString&, QObject* Object) {
    if (auto* form = dynamic_cast<FormWidget*>(Object))
        return new FormAccessible(form);
    return nullptr;
}

void InstallFormAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(CreateFormAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace

TForm::TForm(TComponent* AOwner)
    : TWinControl(AOwner, new FormWidget(*this))
    , FFormWidget(static_cast<FormWidget*>(Widget()))
    , FClient(new QWidget(FFormWidget))
    , FLayout(new QVBoxLayout(FFormWidget))
    , FCanvas(*FFormWidget) {
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    FLayout->addWidget(FClient, 1);
    WatchResizesOf(FClient);
    WatchFrameExtents();
    FExtents = LastFrameExtents();
    InstallFormAccessible();
}

TForm::~TForm() {
    // A menu that outlives the form takes its bar back first.
    SetMenu(nullptr);
    DestroyComponents();
}

const TClassInfo& TForm::StaticClassInfo() {
    static const TClassInfo info{
        "TForm",
        &TWinControl::StaticClassInfo(),
        {StringProperty<TForm>("Caption", &TForm::Caption, &TForm::SetCaption),
         EnumProperty<TForm>("FormStyle", {"fsNormal", "fsStayOnTop"}, &TForm::FormStyle,
                             &TForm::SetFormStyle),
         EnumProperty<TForm>("BorderStyle", {"bsSizeable", "bsSizeToolWin"}, &TForm::BorderStyle,
                             &TForm::SetBorderStyle),
         EnumProperty<TForm>("Position", {"poDesigned", "poScreenCenter"}, &TForm::Position,
                             &TForm::SetPosition),
         StringProperty<TForm>("Font.Name", &TForm::FontName, &TForm::SetFontName),
         IntegerProperty<TForm>("Font.Height", &TForm::FontHeight, &TForm::SetFontHeight),
         ComponentProperty<TForm>("Menu", &TForm::Menu, &TForm::SetMenu),
         EventProperty<TForm, TNotifyEvent>("OnShow", &TForm::OnShow, &TForm::SetOnShow),
         EventProperty<TForm, TCloseEvent>("OnClose", &TForm::OnClose, &TForm::SetOnClose),
         EventProperty<TForm, TNotifyEvent>("OnResize", &TForm::OnResize, &TForm::SetOnResize)},
        {}};
    return info;
}

const TClassInfo& TForm::ClassInfo() const {
    return StaticClassInfo();
}

std::string TForm::Caption() const {
    return EncodeText(FFormWidget->windowTitle(), FTextEncoding);
}
void TForm::SetCaption(const std::string& Value) {
    FFormWidget->setWindowTitle(DecodeText(Value, FTextEncoding));
}

void TForm::SetTextEncoding(TTextEncoding Value) {
    const std::string caption = Caption();
    FTextEncoding = Value;
    SetCaption(caption);
}

TFormStyle TForm::FormStyle() const {
    return FFormWidget->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? fsStayOnTop : fsNormal;
}

void TForm::SetFormStyle(TFormStyle Value) {
    if (Value != FormStyle())
        SetWindowFlag(Qt::WindowStaysOnTopHint, Value == fsStayOnTop);
}

void TForm::SetWidth(int Value) {
    SetSize(Value, Height());
}

void TForm::SetHeight(int Value) {
    SetSize(Width(), Value);
}

void TForm::SetSize(int AWidth, int AHeight) {
    const QSize before = FFormWidget->size();
    SetBounds(Left(), Top(), AWidth, AHeight);
    if (FFormWidget->isVisible() || FFormWidget->size() == before)
        return;
    FLayout->setGeometry(FFormWidget->rect());
    ArrangeWhileHidden();
    RaiseEvent(OnResize(), this);
}

QRect TForm::OuterRect() const {
    return FFormWidget->geometry().marginsAdded(FExtents);
}

int TForm::Left() const {
    return OuterRect().x();
}
int TForm::Top() const {
    return OuterRect().y();
}
int TForm::Width() const {
    return OuterRect().width();
}
int TForm::Height() const {
    return OuterRect().height();
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (!FExtentsReported)
        FExtents = LastFrameExtents();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize desktop = screen ? screen->virtualSize() : QSize(AWidth, AHeight);
    const int mostWide = desktop.width() + FExtents.left() + FExtents.right();
    const int mostHigh = desktop.height() + FExtents.top() + FExtents.bottom();
    const QRect outer(ALeft, ATop, std::clamp(AWidth, 0, mostWide),
                      std::clamp(AHeight, 0, mostHigh));
    if (!FExtentsReported)
        FPlacedOuter = outer;
    const QRect inner = outer.marginsRemoved(FExtents);
    FFormWidget->setGeometry(inner.x(), inner.y(), std::max(inner.width(), 0),
                             std::max(inner.height(), 0));
}

void TForm::AdoptReportedFrame() {
    const std::optional<QMargins> reported = ReportedFrameExtents(*FFormWidget);
    if (!reported || (FExtentsReported && *reported == FExtents))
        return;
    // Until the window manager has taken in every request, Qt's idea of the window's place
    // may lag behind; the first time, the frame goes where it was last placed.
    const QRect outer = FPlacedOuter.value_or(OuterRect());
    SetLastFrameExtents(*reported);
    FExtentsReported = true;
    FPlacedOuter.reset();
    FExtents = *reported;
    if (FFormWidget->geometry() != outer.marginsRemoved(FExtents))
        SetBounds(outer.x(), outer.y(), outer.width(), outer.height());
}

void TForm::SetVisible(bool Value) {
    if (!Value || !FFormWidget->isVisible()) {
        TControl::SetVisible(Value);
        return;
    }
    FFormWidget->setWindowState(FFormWidget->windowState() & ~Qt::WindowMinimized);
    FFormWidget->raise();
    FFormWidget->activateWindow();
}

TFormBorderStyle TForm::BorderStyle() const {
    return (FFormWidget->windowFlags() & Qt::WindowType_Mask) == Qt::Tool ? bsSizeToolWin
                                                                          : bsSizeable;
}

void TForm::SetBorderStyle(TFormBorderStyle Value) {
    if (Value != BorderStyle())
        SetWindowFlag(Qt::Tool, Value == bsSizeToolWin);
}

void TForm::SetWindowFlag(Qt::WindowType Flag, bool On) {
    // New flags take a new native window, shown again where the old one was. The old one goes
    // first: left to Qt, it is replaced only on the next show, after the widget took its id,
    // and the widget then answers to the id of a destroyed window.
    bool shown = FFormWidget->isVisible();
    QRect place = FFormWidget->geometry();
    FFormWidget->hide();
    if (QWindow* native = FFormWidget->windowHandle())
        native->destroy();
    FFormWidget->setWindowFlag(Flag, On);
    if (shown)
        FFormWidget->show();
    FFormWidget->setGeometry(place);
    WindowRecreated();
}

void TForm::SetMenu(TMainMenu* Value) {
    FMenu = Value;
    UpdateMenuBar();
}

void TForm::UpdateMenuBar() {
    QMenuBar* bar = FMenu ? FMenu->MenuBar() : nullptr;
    if (FLayout->menuBar() && FLayout->menuBar() != bar) {
        QWidget* old = FLayout->menuBar();
        FLayout->setMenuBar(nullptr);
        old->hide();
        // Out of the window, which would delete it with itself: the bar is its menu's.
        old->setParent(nullptr);
    }
    if (bar) {
        bar->setParent(FFormWidget);
        FLayout->setMenuBar(bar);
        bar->show();
    }
}

void TForm::ComponentInserted(TComponent* AComponent) {
    auto* menu = dynamic_cast<TMainMenu*>(AComponent);
    if (menu && !FMenu && !ComponentState().Contains(csLoading))
        SetMenu(menu);
}

void TForm::ComponentRemoved(TComponent* AComponent) {
    if (AComponent == FMenu)
        SetMenu(nullptr);
}

void TForm::SetFontName(const std::string& Value) {
    FFontName = Value;
    ApplyFont();
}

int TForm::FontHeight() const {
    // A font given in points has no pixel size of its own: report the one it is shown at.
    int pixels = FFormWidget->font().pixelSize();
    return -(pixels > 0 ? pixels : QFontInfo(FFormWidget->font()).pixelSize());
}

void TForm::SetFontHeight(int Value) {
    QFont font = FFormWidget->font();
    // In points at the screen's resolution, which show as the pixels asked for: a font sized
    // in pixels has no point size, and hosts that zoom their widgets by points would get none.
    font.setPointSizeF(std::max(std::abs(Value), 1) * 72.0 / FFormWidget->logicalDpiY());
    FFormWidget->setFont(font);
}

void TForm::ApplyFont() {
    const QFont old = FFormWidget->font();
    QFont font = SameText(FFontName, "System") ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                               : QFont(Latin1(FFontName));
    if (old.pixelSize() > 0)
        font.setPixelSize(old.pixelSize());
    else
        font.setPointSizeF(old.pointSizeF());
    // Full hinting gives whole-pixel advances, so text measures the same as it is drawn.
    font.setHintingPreference(QFont::PreferFullHinting);
    FFormWidget->setFont(font);
}

void TForm::PlaceOnFirstShow() {
    if (FShownOnce)
        return;
    FShownOnce = true;
    if (FPosition == poScreenCenter) {
        QRect outer = OuterRect();
        outer.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
        SetBounds(outer.x(), outer.y(), outer.width(), outer.height());
    }
}

bool TForm::KeepsProgramRunning() const {
    return FFormWidget->testAttribute(Qt::WA_QuitOnClose);
}

void TForm::SetKeepsProgramRunning(bool Value) {
    FFormWidget->setAttribute(Qt::WA_QuitOnClose, Value);
}

void TForm::Close() {
    FFormWidget->close();
}

bool TForm::HandleClose() {
    TCloseAction action = caHide;
    RaiseEvent(FOnClose, this, action);
    if (action == caHide && FProgram)
        FProgram->Terminate();
    return action == caHide;
}

} // namespace vcl
