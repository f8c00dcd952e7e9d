#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <vector>

namespace vcl {

class LineViewCharacters;
class LineViewWidget;

// Tells assistive technology what changed in the pane: text inserted at the end, text removed,
// the selection and the caret. Changes are gathered and announced at most once a Period, each
// announcement covering what changed since the one before, so that a flood of lines costs a
// screen reader, and the GUI thread, a few announcements a second. Removals that follow each
// other at one offset, as the lines that MaxLines drops from the top do, are announced as one,
// before the text added at the end since. Offsets are those of
// LineViewCharacters. While no assistive technology is active (QAccessible::isActive) nothing
// is gathered; the first change after it became active starts from the text as it is.
//
// The widget calls the Text... members around every change of its text and SelectionChanged
// after every change of selection or caret.
class LineViewAnnouncer {
public:
    static constexpr std::chrono::milliseconds Period{250};
    // The most characters one announcement carries of text inserted or removed; beyond it an
    // insertion announces its newest characters and a removal its first ones, so that a flood
    // or deleting a long text never builds and sends megabytes at once.
    static constexpr std::size_t TextLimit = 1 << 16;

    LineViewAnnouncer(LineViewWidget& View, LineViewCharacters& Characters);
    ~LineViewAnnouncer();

    // After lines were added at the end, which was at position End before.
    void TextAdded(std::size_t End);
    // Around the removal of the text from Start to End (which the store may take as a little
    // less, see LineBuffer::Remove).
    void BeforeRemoval(std::size_t Start, std::size_t End);
    void AfterRemoval();
    // Just before the store drops its top lines, those before End (MaxLines).
    void DroppingTop(std::size_t End);
    // After text was inserted at Position, before the end.
    void TextInserted(std::size_t Position, std::size_t After);
    // After the text was re-encoded: every offset may have moved.
    void TextReencoded();
    // Around a change of the lines shown (a filter set, or its lines checked anew), which may
    // take several slices: nothing is announced in between, and then the text before and the
    // text after as one change. FilterChanging keeps the text it had at the first call.
    void FilterChanging();
    void FilterChanged();
    void SelectionChanged();

private:
    // Announces what was gathered, once a Period has passed since the last announcement.
    void Announce();
    // Whether assistive technology is active; when not, nothing is gathered.
    bool Active();
    // The first change after assistive technology became active takes the text as it is, with
    // the tail from Tail on still to announce.
    void StartAt(std::size_t Tail);
    bool Gathering();
    // The text of the removal gathered last when that is at Offset, which a removal there
    // joins; otherwise of a new removal.
    QString& RemovalAt(std::size_t Offset);
    void SaveSelection();
    void Schedule();

    // A change inside the text announced so far, in the order it came.
    struct TChange {
        bool Removal;
        std::size_t Offset;
        QString Text;
    };
    struct TPendingRemoval {
        bool Gathered = false;
        std::size_t Start = 0;
        std::size_t End = 0;
        std::size_t TextLength = 0;
        std::size_t Offset = 0;
        std::size_t Characters = 0;
        QString Text;
    };

    LineViewWidget& FView;
    LineViewCharacters& FCharacters;
    // Whether the offsets below describe the text as assistive technology last heard of it.
    bool FInStep = false;
    // The text from here to the end is not announced yet.
    std::size_t FTail = 0;
    std::vector<TChange> FChanges;
    TPendingRemoval FPending;
    // Between FilterChanging and FilterChanged, with the text before.
    bool FReplacing = false;
    QString FReplaced;
    bool FSelectionChanged = false;
    std::size_t FSelectionStart = 0;
    std::size_t FSelectionEnd = 0;
    std::size_t FCaret = 0;
    QTimer FTimer;
    QElapsedTimer FSinceAnnouncement;
};

} // namespace vcl
