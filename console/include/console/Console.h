#pragma once

// Hosts reach the window's controls through ConsoleForm(), so its class comes with the console.
#include <console/ConsoleForm.h>
#include <console/ConsoleSignals.h>
#include <console/ConsoleString.h>
#include <console/LineKind.h>

#include <vcl/Classes.h>
#include <vcl/Controls.h>
#include <vcl/Export.h>
#include <vcl/TextEncoding.h>
#include <vcl/TextSearch.h>

#include <QColor>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vcl {
class TMainMenu;
} // namespace vcl

class QByteArray;
class QProcess;
class QString;
class QWidget;

namespace console {

// How a console window's LeftEdge and TopEdge are measured: from the screen, or from the
// owner form's top-left corner.
enum TConsolePosition : std::uint8_t { cpScreen = 0, cpForm = 1 };

using TInputLineEvent = std::function<void(vcl::TObject* Sender, ConsoleString Line)>;
// A click on a link in the output pane: Target is its address or path, Line and Column are 0
// where it has none. A handler that takes care of the link sets Handled.
using TLinkClickEvent = std::function<void(vcl::TObject* Sender, ConsoleString Target, int Line,
                                           int Column, bool& Handled)>;

class ConsoleEmbedding;
class LineChunk;
class WorkerOutput;

// A non-visual component that gives its host a text console: it owns a console window, keeps
// that window in step with its properties, and carries lines between the host and the window.
//
// Every text is a ConsoleString: at most 255 bytes, longer text cut there (85 CJK characters
// under UTF-8, three bytes each), shown by TextEncoding: each byte as its Latin-1 character by
// default, UTF-8 characters under teUtf8. Qt hosts have QString overloads converted by
// TextEncoding. Text written while the console is not active (its window hidden) is dropped.
// Errors, such as a journal that cannot be written, are exceptions (vcl::EInOutError); raised
// inside a Qt event they reach the layer's guard, which shows them in a message box.
//
// Three setters may open a modal file dialog for a journal name: SetLogging(true) while no
// journal is assigned, SetJournal("") and AssignJournal(""). The dialog runs a nested event
// loop, so the host's timers and slots run meanwhile.
//
// Threads: the console belongs to the GUI thread, the one that runs the application's event
// loop. Write and WriteLn may be called from any thread; every other member raises
// vcl::Exception "TConsole::<member> must be called on the GUI thread" when called from
// another, and the console must be made and destroyed on the GUI thread, after every other
// thread is done with it. A line that another thread writes is built from that thread's own
// Write text, queued in the order of the WriteLn calls, and shown on the GUI thread as the GUI
// thread's WriteLn shows a line, except that it leaves the user's unsent input alone; whether
// it is shown is decided when it is written. Such a WriteLn waits while many lines are queued,
// or while an error box about such lines is open, but never for a GUI thread that takes no
// lines (one that joins or waits for the writer): then the queue grows instead.
class TEXTCONSOLEKIT_EXPORT TConsole : public vcl::TComponent {
public:
    // Makes the window at once, hidden: ConsoleForm() is valid for the console's whole life,
    // unless the host destroys the window itself, which leaves nullptr and an inactive console.
    // AOwner, which may be nullptr, destroys the console; it is the Sender of OnKeyPress and
    // OnInputLine.
    explicit TConsole(vcl::TComponent* AOwner);
    ~TConsole() override;

    const vcl::TClassInfo& ClassInfo() const override;
    static const vcl::TClassInfo& StaticClassInfo();

    // Shows the window; returns the new Active (false once the window is gone).
    bool Show();
    void Hide();

    // Adds S to the text of the line being built; dropped while the console is not active.
    // Safe from any thread: each thread builds its own line.
    void Write(const ConsoleString& S);
    // Adds S and shows the text built so far as one line. Text typed into the input line and
    // not yet sent is echoed first, as a line of its own, unless KeepInput is on. Safe from any
    // thread; a line from another thread leaves the unsent text alone.
    void WriteLn(const ConsoleString& S);
    // For Qt hosts: S converted by TextEncoding, as Encode does.
    void Write(const QString& S);
    void WriteLn(const QString& S);
    // Literal text and byte strings are bytes, taken whole: a line is cut at MaxLineLength.
    void Write(const char* S) { WriteText(S); }
    void WriteLn(const char* S) { WriteLine(S, lkPlain); }
    void Write(const std::string& S) { WriteText(S); }
    void WriteLn(const std::string& S) { WriteLine(S, lkPlain); }
    // Bytes as given, zero bytes included (what QProcess::readLine returns), taken whole.
    void Write(const QByteArray& S);
    void WriteLn(const QByteArray& S);
    // WriteLn(S) as a line of Kind, which the output pane paints in the kind's colour (see
    // SetLineKindColor); its text, as shown, copied, saved and journalled, is the same as
    // WriteLn(S) gives. Safe from any thread, as WriteLn.
    void WriteLn(const ConsoleString& S, TLineKind Kind);
    void WriteLn(const QString& S, TLineKind Kind);
    void WriteLn(const char* S, TLineKind Kind) { WriteLine(S, Kind); }
    void WriteLn(const std::string& S, TLineKind Kind) { WriteLine(S, Kind); }
    // The colour of lines of Kind, lkInfo to lkDebug, in the output pane, lines shown already
    // included. An invalid colour, the default for every kind, takes it from the pane's
    // palette: blue, amber, red and grey, as dark or as light as it takes to read on the
    // pane's background at a contrast ratio (WCAG 2) of at least 4.5:1. Mirrored into the
    // output pane; lkPlain, or a kind out of range, raises vcl::Exception.
    QColor LineKindColor(TLineKind Kind) const;
    void SetLineKindColor(TLineKind Kind, const QColor& Value);
    // Shows every line that other threads have queued so far, now, rather than in the slices
    // of the event loop.
    void Flush();

    // How the console's bytes map to characters: teLatin1, one byte each; or teUtf8, whose
    // characters the output pane shows and the input line takes whole (a line cut at 255
    // bytes drops a character it would split). Lines, the journal and saved files hold the
    // same bytes either way. Mirrored into the window (its caption, its dialogs' titles, the
    // output pane and the input line). The default is teLatin1, which a form definition does not
    // store.
    vcl::TTextEncoding TextEncoding() const;
    void SetTextEncoding(vcl::TTextEncoding Value);
    // S's characters by TextEncoding (OnInputLine's line as a QString, for example); under
    // UTF-8 a byte outside any valid sequence becomes U+FFFD. Decode and Encode are safe from
    // any thread.
    QString Decode(const ConsoleString& S) const;
    // S as bytes by TextEncoding, at most 255 and never half a character; under Latin-1 a
    // character that has no Latin-1 byte becomes "?".
    ConsoleString Encode(const QString& S) const;

    // SGR escape sequences (ESC [ ... m) colour the text after them in the output pane, to the
    // end of their line, and every escape sequence is removed from what the pane shows, copies
    // and saves; the journal still gets each line's bytes as written. Applies to lines shown
    // from then on. Mirrored into the output pane. The default is false, which a form
    // definition does not store.
    bool AnsiColors() const;
    void SetAnsiColors(bool Value);
    // In the output pane, http, https and file addresses and files' places as compilers and
    // test runners print them (path:line, path:line:column) are links: underlined under the
    // pointer, which shows a hand, and a click on one (without a drag) runs OnLinkClick, then
    // emits Signals().linkActivated; an http, https or file address that OnLinkClick did not
    // handle opens in the desktop's program for it. Mirrored into the output pane. The default
    // is false, which a form definition does not store.
    bool Links() const;
    void SetLinks(bool Value);
    // Gets the console's owner as Sender.
    TLinkClickEvent OnLinkClick() const;
    void SetOnLinkClick(TLinkClickEvent Value);
    // Finds Text in the output pane: the first match after the selection, or with foBackward
    // the last one before it, wrapping around the ends; selects it and scrolls it into view
    // as the user's own scrolling would (a view so taken from the last line stops following
    // new lines). Returns whether there was one. Text is matched on characters by
    // TextEncoding (see vcl::TextSearch); an invalid regular expression raises vcl::Exception
    // with the engine's message. A regular expression that the engine gives up on, or whose
    // find takes longer than about a second, raises vcl::ESearchGaveUp ("The expression is too
    // complex to search"): the pane may hold matches it did not find.
    bool Find(const QString& Text, vcl::TFindOptions Options = {});
    // The window has a find bar above the input line and its commands in the Edit menu
    // ("&Find..." Ctrl+F, F3, Shift+F3; see TConsoleFindBar). The default is false, which a
    // form definition does not store; the window is then without them.
    bool FindBar() const;
    void SetFindBar(bool Value);
    // Shows in the output pane only the lines with a match of Text, matched as Find matches
    // it (Options less foBackward), or with Invert only the lines without one; an empty Text
    // shows every line again. The pane's text stays whole: Save As, the journal,
    // Memo_Out->Lines() and Find see every line. While a filter is on, Select To Line and
    // Delete are disabled, so that no hidden line is deleted, and Copy and Select All take the
    // lines shown. Lines are checked a slice at a time between events, new lines as they come.
    // An invalid regular expression raises vcl::Exception with Qt's message and leaves the
    // filter as it was. No filter by default.
    void SetFilter(const QString& Text, vcl::TFindOptions Options = {}, bool Invert = false);
    // The filter's text; empty while every line is shown.
    QString Filter() const;
    vcl::TFindOptions FilterOptions() const;
    bool FilterInvert() const;
    // How many lines the pane shows: every line while no filter is on; while the lines are
    // still being checked, those shown so far.
    std::size_t ShownLines() const;
    // How many of the lines checked the filter's regular expression was too complex to search
    // ("The expression is too complex to search", as Find reports it): they are shown, whatever
    // they hold, rather than hidden unseen.
    std::size_t FilterGaveUp() const;

    // The window is visible; follows the window after every Show and Hide, and the user's
    // closing it. False after construction. Signals().activeChanged tells each change.
    bool Active() const;
    void SetActive(bool Value);
    // The window's title; until one is given, the component's Name at the first read.
    ConsoleString GetCaption();
    void SetCaption(const ConsoleString& Value);
    void SetCaption(const QString& Value);
    void SetCaption(const char* Value) { SetCaption(ConsoleString(Value)); }
    // OnKeyPress and OnInputLine get the console's owner as Sender; OnResize gets the window.
    vcl::TKeyPressEvent OnKeyPress() const;
    void SetOnKeyPress(vcl::TKeyPressEvent Value);
    TInputLineEvent OnInputLine() const;
    void SetOnInputLine(TInputLineEvent Value);
    vcl::TNotifyEvent OnResize() const;
    void SetOnResize(vcl::TNotifyEvent Value);
    // Put before every echoed input line. The constructor sets "==>".
    ConsoleString InputMark() const;
    void SetInputMark(const ConsoleString& Value);
    void SetInputMark(const QString& Value);
    void SetInputMark(const char* Value) { SetInputMark(ConsoleString(Value)); }
    // Lines get a time-of-day prefix. False after construction.
    bool TimeStamp() const;
    void SetTimeStamp(bool Value);
    // The journal file's name; empty when none. A longer name than a ConsoleString holds is
    // refused whole with "Invalid filename": cutting it would bind another file. An empty name
    // asks the user for one in a file dialog, as AssignJournal("") does.
    ConsoleString Journal() const;
    void SetJournal(std::string_view Value);
    void SetJournal(const ConsoleString& Value) { SetJournal(std::string_view(Value.str())); }
    void SetJournal(const std::string& Value) { SetJournal(std::string_view(Value)); }
    void SetJournal(const char* Value) { SetJournal(std::string_view(Value)); }
    // The name's bytes by TextEncoding. A name that TextEncoding cannot hold (a character
    // without a Latin-1 byte under teLatin1) is refused with "Invalid filename", as a
    // replacement character would name another file.
    void SetJournal(const QString& Value);
    // Every shown line is appended to the journal. False after construction. Turned on while
    // no journal is assigned, it asks for one in a file dialog first.
    bool Logging() const;
    void SetLogging(bool Value);
    // The window's outer size and place in pixels. The constructor takes the size from the
    // window's definition; the edges start at 0 and reach the window only when written.
    std::int16_t Height() const;
    void SetHeight(std::int16_t Value);
    std::int16_t Width() const;
    void SetWidth(std::int16_t Value);
    std::int16_t TopEdge() const;
    void SetTopEdge(std::int16_t Value);
    std::int16_t LeftEdge() const;
    void SetLeftEdge(std::int16_t Value);
    // How LeftEdge and TopEdge are measured. cpScreen after construction.
    TConsolePosition Position() const;
    void SetPosition(TConsolePosition Value);
    // The window shows its menu bar. The constructor sets it true (the field starts false, as
    // every field does, and a form definition stores it whatever its value).
    bool MainMenu() const;
    void SetMainMenu(bool Value);
    // The window shows its tool bar. The constructor sets it true before the window exists, so
    // it reads true while the tool bar stays hidden until this is written.
    bool ToolBar() const;
    void SetToolBar(bool Value);
    // The window stays above other windows. The constructor sets it true.
    bool StayOnTop() const;
    void SetStayOnTop(bool Value);
    // Long lines wrap in the output pane. The constructor sets it true.
    bool LineWrap() const;
    void SetLineWrap(bool Value);
    // The most lines the output pane keeps, counted as written (a line that wraps is one): a
    // line beyond it drops the oldest, and with it set a pane whose text store is full drops
    // the oldest lines too instead of raising. The journal still gets every line. Mirrored
    // into the output pane. 0, the default, keeps every line and is not stored in a form
    // definition; a negative value raises vcl::Exception.
    int MaxLines() const;
    void SetMaxLines(int Value);
    // The most bytes a line keeps, time stamp included, whichever thread or source wrote it;
    // under UTF-8 the cut keeps whole characters. 0 keeps every line whole. The default, 255,
    // is not stored in a form definition; a negative value raises vcl::Exception.
    int MaxLineLength() const;
    void SetMaxLineLength(int Value);
    // Lines written on the GUI thread leave the user's unsent input alone, as lines of other
    // threads do: no echo, no clearing, and the line keeps its time stamp. The default is
    // false (the unsent input is echoed first), which a form definition does not store.
    bool KeepInput() const;
    void SetKeepInput(bool Value);
    // Text with line breaks pasted or dropped into the input line is sent only once the user
    // agrees: a box asks "Send 3 lines?" with Send and Cancel, the default; Send submits each
    // line as Enter would, Cancel leaves the first line in the field, unsent. Off, the lines are
    // sent at once as they are pasted, as a terminal sends them. The default is true, which a
    // form definition does not store.
    bool ConfirmPaste() const;
    void SetConfirmPaste(bool Value);
    // The output pane's text size in percent of the window's font, from 50 to 400; Ctrl with
    // the wheel, plus, equals, minus or 0 over the pane set it too. The window's font and its
    // measurements stay as they are. The default is 100, which a form definition does not
    // store; a value outside raises vcl::Exception.
    static constexpr int MinZoom = 50;
    static constexpr int MaxZoom = 400;
    int Zoom() const;
    void SetZoom(int Value);

    // Binds the journal to FileName, asking the user for a name when it is empty. A name longer
    // than a ConsoleString holds is refused whole, as by SetJournal.
    void AssignJournal(std::string_view FileName);
    void AssignJournal(const ConsoleString& FileName) {
        AssignJournal(std::string_view(FileName.str()));
    }
    void AssignJournal(const std::string& FileName) { AssignJournal(std::string_view(FileName)); }
    void AssignJournal(const char* FileName) { AssignJournal(std::string_view(FileName)); }
    // FileName converted and refused as by SetJournal(const QString&).
    void AssignJournal(const QString& FileName);
    void SetJournalAssigned(bool Value);
    void StartLogging();
    void StopLogging();

    // Shows what Process writes from now on: its standard output as plain lines and its
    // standard error as lkError lines, in the order they are read, each a line of bytes as
    // WriteLn(QByteArray) takes it (a carriage return before the line feed is dropped). Once
    // the process ends, each channel's last line is shown even without a line break, then an
    // lkInfo line that says how it ended (its exit code, or the signal that ended it); one that
    // fails to start gets an lkInfo line with the reason. The lines leave the user's unsent
    // input alone. The console never owns the process, and either may be destroyed first: a
    // process destroyed while running gets its unfinished lines shown but no end line. A
    // nullptr raises vcl::Exception.
    void AttachProcess(QProcess* Process);
    // Qt's messages (qDebug, qInfo, qWarning, qCritical, and qFatal before it aborts), from any
    // thread, become lines of this console: lkDebug, lkInfo, lkWarning, lkError and lkError.
    // The handler installed before still gets every message. Turning it off, or destroying the
    // console, puts that handler back once no console captures any more; from then on no
    // message reaches this console. The default is false, which a form definition does not
    // store.
    bool CaptureQtMessages() const;
    void SetCaptureQtMessages(bool Value);
    // What the process writes to its standard output and standard error descriptors (printf,
    // std::cout, libraries, child processes that share them) becomes lkPlain and lkError lines
    // of this console, and still goes to where those descriptors went before, so a terminal
    // still shows it. While it is on, the descriptors are pipes that a thread of the console
    // drains, and C's stdout is line-buffered. Turning it off, or destroying the console, puts
    // the descriptors back once no console captures any more, after the lines still in the
    // pipes are shown. Raises vcl::EInOutError when a pipe cannot be made. The default is
    // false, which a form definition does not store.
    bool CaptureStandardStreams() const;
    void SetCaptureStandardStreams(bool Value);

    // For Qt hosts: the console's signals, emitted beside its events (see TConsoleSignals). It
    // lives as long as the console.
    TConsoleSignals& Signals() const { return *FSignals; }

    // For Qt hosts: moves the window's contents (menu bar, tool bar, output pane, input line)
    // into a new widget, a child of Parent, and returns it for the host to put into a dock
    // (QDockWidget::setWidget) or a layout. Embed(nullptr) makes the console its own tool
    // window again and returns nullptr. The contents stay the console's: the returned widget
    // goes with Embed(nullptr), another Embed or the console; when the host destroys it first
    // (or its parent), the contents become a hidden window and the console inactive.
    // While embedded, Show, Hide and Active show, hide and tell the contents inside the host's
    // widget (a dock the user tabs away or closes leaves the console active); Width, Height,
    // LeftEdge, TopEdge, Position and StayOnTop keep their values and apply again once the
    // console is a window.
    QWidget* Embed(QWidget* Parent);
    // The widget that holds the contents while embedded; nullptr while the console is a window.
    QWidget* Embedded() const;

    vcl::TMainMenu* SavedMainMenu() const;
    bool JournalAssigned() const;
    bool CaptionSet() const;
    TConsoleForm* ConsoleForm() const;
    // The Write text not yet shown, as a ConsoleString holds it (its first 255 bytes).
    ConsoleString PendingText() const;
    // The properties that the window reads to show a line, in one read.
    TLineFormat LineFormat() const;

protected:
    friend class ProcessOutput;
    // Lines that came at once from a source on the GUI thread, as TConsoleForm::AddLines
    // shows them; dropped while not active.
    void WriteLines(const LineChunk& Lines, TLineKind Kind);

private:
    void WriteText(std::string_view S);
    void WriteLine(std::string_view S, TLineKind Kind);
    // Pending text joined with S, cut as a line is.
    void AppendPending(std::string_view S);

protected:
    // A window that the host destroys itself leaves the console inactive, without a window.
    void ComponentRemoved(vcl::TComponent* AComponent) override;

private:
    // LineFormat for a caller that has checked the thread already.
    TLineFormat ShownLineFormat() const;
    // Where the window's edge goes for Edge: measured from the owner form's OwnerEdge when
    // Position is cpForm and the owner is a form, else from the screen.
    int WindowEdge(std::int16_t Edge, int (vcl::TControl::*OwnerEdge)() const) const;
    // Active := whether the window (or the embedded contents) is shown; tells a change.
    void FollowWindow();
    // The window-only properties, written to the window again once it is one.
    void ApplyWindowProperties();
    bool IsWindow() const;

    // Read by any thread that writes, so that a line of an inactive console is dropped there.
    std::atomic<bool> FActive = false;
    ConsoleString FJournal;
    bool FMainMenu = false;
    vcl::TMainMenu* FSavedMainMenu = nullptr;
    bool FToolBar = false;
    TConsolePosition FPosition = cpScreen;
    bool FJournalAssigned = false;
    bool FTimeStamp = false;
    ConsoleString FInputMark;
    ConsoleString FCaption;
    bool FCaptionSet = false;
    bool FLogging = false;
    std::int16_t FTopEdge = 0;
    std::int16_t FLeftEdge = 0;
    std::int16_t FHeight = 0;
    std::int16_t FWidth = 0;
    bool FStayOnTop = false;
    bool FLineWrap = false;
    int FMaxLines = 0;
    vcl::TKeyPressEvent FOnKeyPress;
    TInputLineEvent FOnInputLine;
    vcl::TNotifyEvent FOnResize;
    TConsoleForm* FConsoleForm = nullptr;
    std::string FPendingText;
    std::unique_ptr<WorkerOutput> FWorkerOutput;
    std::unique_ptr<TConsoleSignals> FSignals = std::make_unique<TConsoleSignals>();
    // Declared after FSignals, so that it goes first; made by the first Embed.
    std::unique_ptr<ConsoleEmbedding> FEmbedding;
    // Read by other threads' Write and WriteLn of a QString.
    std::atomic<vcl::TTextEncoding> FTextEncoding = vcl::teLatin1;
    std::atomic<int> FMaxLineLength = static_cast<int>(ConsoleString::MaxLength);
    bool FAnsiColors = false;
    bool FLinks = false;
    TLinkClickEvent FOnLinkClick;
    bool FFindBar = false;
    QString FFilter;
    vcl::TFindOptions FFilterOptions;
    bool FFilterInvert = false;
    bool FKeepInput = false;
    bool FConfirmPaste = true;
    bool FCaptureQtMessages = false;
    bool FCaptureStandardStreams = false;
    int FZoom = 100;
    std::array<QColor, lkDebug + 1> FLineKindColors;
};

} // namespace console
