/*
 * Gives the line view widget the face of a memo: calls go on to FView, which holds the text
 * buffer, the selection and the layout, and the widget's callbacks come back as the memo's events.
 * Two ways of counting meet here, positions in the text and display lines as wrapped. Before the
 * buffer is asked about display lines, the layout is brought up to date by EnsureLaidOut, directly
 * or by way of TMemoStrings::Count. Positions cross the interface as int and pass through Clipped
 * on their way in.
 */
#include <vcl/LineView.h>

#include "LineViewWidget.h"
#include <vcl/Events.h>
#include <vcl/SysUtils.h>
#include <vcl/TypInfo.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vcl {

namespace {

// A plain cast would turn -1 into the largest std::size_t, so negative values become 0.
std::size_t Clipped(int Value) {
    return static_cast<std::size_t>(std::max(Value, 0));
}

// The display lines of a memo as a list of strings.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(LineViewWidget& View)
        : FView(View) {}

    // The other members count the display lines first, which lays a hidden view out at its
    // current size before they read them.
    int Count() const override {
        FView.EnsureLaidOut();
        return static_cast<int>(FView.Buffer().DisplayCount());
    }

    std::string Strings(int Index) const override {
        CheckIndex(Index, Count());
        const LineBuffer& buffer = FView.Buffer();
        return std::string(buffer.DisplayText(buffer.DisplayLine(static_cast<std::size_t>(Index))));
    }

    int Add(const std::string& S) override {
        // Counted before the append, so the result is the index just past the lines there were.
        const int index = Count();
        FView.AddLine(S);
        return index;
    }

    void Insert(int Index, const std::string& S) override {
        const int count = Count();
        // The limit is one higher than the count, so that Index == count passes as an insert at
        // the end. No display line starts there, hence the text length as the position.
        CheckIndex(Index, count + 1);
        const LineBuffer& buffer = FView.Buffer();
        const std::size_t position =
            Index == count ? buffer.TextLength()
                           : buffer.DisplayLine(static_cast<std::size_t>(Index)).Start;
        FView.InsertLine(position, S);
    }

    void Delete(int Index) override {
        CheckIndex(Index, Count());
        FView.DeleteDisplayLine(static_cast<std::size_t>(Index));
    }

    void Clear() override { FView.ClearText(); }

private:
    LineViewWidget& FView;
};

} // namespace

// The cast holds because the widget just handed to TControl is a LineViewWidget. FLines is built
// from *FView, so FView has to be declared before it in the class: members are initialised in that
// order.
TMemo::TMemo(TComponent* AOwner)
    : TControl(AOwner, new LineViewWidget)
    , FView(static_cast<LineViewWidget*>(Widget()))
    , FLines(std::make_unique<TMemoStrings>(*FView)) {
    FView->MouseUp = [this](TMouseButton Button, TShiftState Shift, int X, int Y) {
        RaiseEvent(FOnMouseUp, this, Button, Shift, X, Y);
    };
    FView->KeyUp = [this](int Key, TShiftState Shift) { RaiseEvent(FOnKeyUp, this, Key, Shift); };
    FView->LinkActivated = [this](const TTextLink& Link) {
        RaiseEvent(FOnLinkClick, this, Link.Target, Link.Line, Link.Column);
    };
    FView->ContextMenu = [this](QPoint At) { RaiseEvent(FOnContextPopup, this, At.x(), At.y()); };
    // A host that handles the request decides about the zoom itself; without a handler the memo
    // applies it.
    FView->ZoomRequested = [this](int Percent) {
        if (FOnZoomRequest)
            RaiseEvent(FOnZoomRequest, this, Percent);
        else
            SetZoom(Percent);
    };
}

// The handlers set in the constructor capture this, so each is cleared before the widget could
// call into a memo that is partly destroyed. A handler added there needs its line here.
TMemo::~TMemo() {
    // The widget outlives this part of the memo until TControl deletes it.
    FView->MouseUp = nullptr;
    FView->KeyUp = nullptr;
    FView->LinkActivated = nullptr;
    FView->ContextMenu = nullptr;
    FView->ZoomRequested = nullptr;
}

const TClassInfo& TMemo::StaticClassInfo() {
    static const TClassInfo info{
        "TMemo",
        &TControl::StaticClassInfo(),
        {BooleanProperty<TMemo>("HideSelection", &TMemo::HideSelection, &TMemo::SetHideSelection),
         BooleanProperty<TMemo>("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly),
         EnumProperty<TMemo>("ScrollBars", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"},
                             &TMemo::ScrollBars, &TMemo::SetScrollBars),
         BooleanProperty<TMemo>("TabStop", &TMemo::TabStop, &TMemo::SetTabStop),
         BooleanProperty<TMemo>("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap),
         EventProperty<TMemo, TMouseEvent>("OnMouseUp", &TMemo::OnMouseUp, &TMemo::SetOnMouseUp)},
        Creator<TMemo>()};
    return info;
}

const TClassInfo& TMemo::ClassInfo() const {
    return StaticClassInfo();
}

void TMemo::AppendLine(std::string_view Line) {
    // As Lines()->Add, which counts the lines first.
    FView->EnsureLaidOut();
    FView->AddLine(Line);
}

namespace {
// Throws for a kind outside 0 to 4, so the narrowing to 8 bits loses nothing.
std::uint8_t CheckedLineKind(int Kind) {
    if (Kind < 0 || Kind >= LineKindCount)
        throw Exception("Invalid line kind " + std::to_string(Kind));
    return static_cast<std::uint8_t>(Kind);
}
} // namespace

void TMemo::AppendLine(std::string_view Line, int Kind) {
    // Checked first, so that a bad kind throws before the view is laid out or changed.
    const std::uint8_t kind = CheckedLineKind(Kind);
    FView->EnsureLaidOut();
    FView->AddLine(Line, kind);
}

QColor TMemo::LineKindColor(int Kind) const {
    return FView->LineKindColor(CheckedLineKind(Kind));
}

void TMemo::SetLineKindColor(int Kind, const QColor& Value) {
    FView->SetLineKindColor(CheckedLineKind(Kind), Value);
}

std::string_view TMemo::LastDisplayLine() const {
    FView->EnsureLaidOut();
    const LineBuffer& buffer = FView->Buffer();
    const std::size_t count = buffer.DisplayCount();
    // The result owns no characters, so it has to be used before the text changes.
    return count == 0 ? std::string_view() : buffer.DisplayText(buffer.DisplayLine(count - 1));
}

TFill TMemo::SavedText() const {
    FView->EnsureLaidOut();
    // The reader lives inside the returned function, and mutable lets it change from one call to
    // the next.
    return [reader = LineBuffer::SavedTextReader(FView->Buffer())](
               char* Out, std::size_t Capacity) mutable { return reader.Read(Out, Capacity); };
}

void TMemo::DeleteFirstLines(int Count) {
    FView->DeleteFirstDisplayLines(Clipped(Count));
}

void TMemo::Clear() {
    FView->ClearText();
}

int TMemo::GetTextLen() const {
    return static_cast<int>(FView->Buffer().TextLength());
}

std::string TMemo::Text() const {
    return FView->Buffer().Text(0, FView->Buffer().TextLength());
}

int TMemo::GetTextBuf(char* Buffer, int BufSize) const {
    // Without room for even the terminator nothing is written. A BufSize of 5 copies at most 4
    // bytes and terminates them; a BufSize of 1 leaves just the terminator.
    if (BufSize <= 0)
        return 0;
    const std::size_t copied = FView->Buffer().CopyText(0, Clipped(BufSize - 1), Buffer);
    Buffer[copied] = '\0';
    return static_cast<int>(copied);
}

std::size_t TMemo::Capacity() const {
    return FView->Buffer().Capacity();
}

void TMemo::SetCapacity(std::size_t Value) {
    // Positions and lengths leave this class as int, so a larger limit is cut to INT_MAX.
    FView->SetCapacity(std::min<std::size_t>(Value, INT_MAX));
}

std::size_t TMemo::MaxLines() const {
    return FView->Buffer().MaxLines();
}

void TMemo::SetMaxLines(std::size_t Value) {
    FView->SetMaxLines(Value);
}

std::uint64_t TMemo::PlaceOf(int Position) const {
    return FView->Buffer().PlaceOf(Clipped(Position));
}

// Turns a place back into a position by taking off the buffer's origin. With an origin of 100,
// place 130 is position 30, place 90 gives -1 because it lies before the text kept, and a place
// past the end gives the text length.
int TMemo::PositionOf(std::uint64_t Place) const {
    const LineBuffer& buffer = FView->Buffer();
    if (Place < buffer.Origin())
        return -1;
    return static_cast<int>(std::min<std::uint64_t>(Place - buffer.Origin(), buffer.TextLength()));
}

int TMemo::LineAt(int Position) const {
    FView->EnsureLaidOut();
    return static_cast<int>(FView->Buffer().DisplayLineAt(Clipped(Position)));
}

// An Index outside the lines is pulled to the nearest one: with 3 lines, -4 reads as 0 and 7 as 2.
// Without lines there is nothing to clamp to, hence the early 0.
int TMemo::LineEnd(int Index) const {
    const int count = FLines->Count();
    if (count == 0)
        return 0;
    const LineBuffer::TDisplayLine line =
        FView->Buffer().DisplayLine(static_cast<std::size_t>(std::clamp(Index, 0, count - 1)));
    // The end of a logical line takes 2 positions: a display line of 5 starting at 10 ends at 17
    // when it closes its logical line, and at 15 when the text wraps on.
    return static_cast<int>(line.Start + line.Length + (line.LastOfLine ? 2 : 0));
}

int TMemo::SelStart() const {
    return static_cast<int>(FView->SelStart());
}

void TMemo::SetSelStart(int Value) {
    // Both ends go to the same place, so this also empties the selection; a caller sets the start
    // first and the length after it.
    FView->SetSelection(Clipped(Value), Clipped(Value));
}

int TMemo::SelLength() const {
    return static_cast<int>(FView->SelLength());
}

void TMemo::SetSelLength(int Value) {
    const std::size_t start = FView->SelStart();
    // A negative length selects backwards from SelStart.
    const auto magnitude = static_cast<std::size_t>(std::abs(static_cast<long long>(Value)));
    // From a start of 3, a Value of -5 stops at 0 instead of wrapping. The magnitude is taken in
    // long long because that of INT_MIN does not fit an int.
    const std::size_t caret = Value >= 0 ? start + magnitude : start - std::min(start, magnitude);
    FView->SetSelection(start, caret);
}

void TMemo::SelectAll() {
    FView->SetSelection(0, FView->Buffer().TextLength());
}

void TMemo::CopyToClipboard() {
    FView->CopySelection();
}

void TMemo::CutToClipboard() {
    FView->CutSelection();
}

bool TMemo::ReadOnly() const {
    return FView->ReadOnly();
}
void TMemo::SetReadOnly(bool Value) {
    FView->SetReadOnly(Value);
}

bool TMemo::WordWrap() const {
    return FView->WordWrap();
}
void TMemo::SetWordWrap(bool Value) {
    FView->SetWordWrap(Value);
}

TScrollStyle TMemo::ScrollBars() const {
    return FView->ScrollBars();
}
void TMemo::SetScrollBars(TScrollStyle Value) {
    FView->SetScrollBars(Value);
}

bool TMemo::TabStop() const {
    return FView->focusPolicy() == Qt::StrongFocus;
}
void TMemo::SetTabStop(bool Value) {
    // Without the tab stop the memo still takes the focus by a click.
    FView->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TMemo::HideSelection() const {
    return FView->HideSelection();
}
void TMemo::SetHideSelection(bool Value) {
    FView->SetHideSelection(Value);
}

TTextEncoding TMemo::TextEncoding() const {
    return FView->Buffer().TextEncoding();
}
void TMemo::SetTextEncoding(TTextEncoding Value) {
    FView->SetTextEncoding(Value);
}

bool TMemo::Links() const {
    return FView->Links();
}

void TMemo::SetLinks(bool Value) {
    FView->SetLinks(Value);
}

bool TMemo::AnsiColors() const {
    return FView->AnsiColors();
}
void TMemo::SetAnsiColors(bool Value) {
    FView->SetAnsiColors(Value);
}

void TMemo::ScrollBy(int, int) {
    FView->RepaintAtNextFrame();
}

int TMemo::TopLine() const {
    return static_cast<int>(FView->TopLine());
}

int TMemo::Zoom() const {
    return FView->Zoom();
}

void TMemo::SetZoom(int Value) {
    FView->SetZoom(Value);
}

QPoint TMemo::ClientToScreen(int X, int Y) const {
    return FView->viewport()->mapToGlobal(QPoint(X, Y));
}

void TMemo::ShowEnd() {
    FView->ShowEnd();
}

void TMemo::WindowRecreated() {
    FView->ResetToStart();
}

} // namespace vcl
