/*
 * Turns edits of the text into QAccessible events that a timer sends later. Edits before FTail are
 * queued in FChanges with their text, while what lies from FTail on is read only when Announce
 * sends it, so FTail has to move with every edit before it. Removed text is read before the store
 * changes, inserted text after. While FInStep is false the offsets kept here count for nothing,
 * and the next gathered change starts over through StartAt.
 */
#include "LineViewAnnouncer.h"

#include "LineViewCharacters.h"

#include "LineViewWidget.h"
#include <vcl/Guard.h>

#include <QAccessible>

#include <algorithm>

namespace vcl {

LineViewAnnouncer::LineViewAnnouncer(LineViewWidget& View, LineViewCharacters& Characters)
    : FView(View)
    , FCharacters(Characters) {
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Guarded([this] { Announce(); }); });
}

LineViewAnnouncer::~LineViewAnnouncer() = default;

bool LineViewAnnouncer::Active() {
    if (QAccessible::isActive())
        return true;
    // Dropping the queue here means that a client that starts listening later hears no changes to
    // text it never read; Gathering then starts from the text of that moment.
    FInStep = false;
    FChanges.clear();
    return false;
}

void LineViewAnnouncer::StartAt(std::size_t Tail) {
    FInStep = true;
    FTail = Tail;
    SaveSelection();
}

bool LineViewAnnouncer::Gathering() {
    if (FReplacing || !Active())
        return false;
    // Count() as the tail means that nothing is owed: the text as it stands counts as known.
    if (!FInStep)
        StartAt(FCharacters.Count());
    return true;
}

void LineViewAnnouncer::SaveSelection() {
    FSelectionStart = FCharacters.OffsetOf(FView.SelStart());
    FSelectionEnd = FCharacters.OffsetOf(FView.SelStart() + FView.SelLength());
    FCaret = FCharacters.OffsetOf(FView.Caret());
    FSelectionChanged = false;
}

void LineViewAnnouncer::Schedule() {
    if (FTimer.isActive())
        return;
    // The wait is what is left of the Period: 100 ms after an announcement it is 150 ms, after 400
    // ms it is 0. Even a wait of 0 goes through the timer, so the events are sent from the event
    // loop and not from within the edit.
    const auto period = static_cast<qint64>(Period.count());
    FTimer.start(FSinceAnnouncement.isValid()
                     ? static_cast<int>(std::max<qint64>(0, period - FSinceAnnouncement.elapsed()))
                     : 0);
}

void LineViewAnnouncer::TextAdded(std::size_t End) {
    if (FReplacing || !Active())
        return;
    // The new lines are in the text already, so End converts to the offset of the first of them
    // and they become the tail. When in step, FTail stays: the new lines come after it.
    if (!FInStep)
        StartAt(FCharacters.OffsetOf(End));
    Schedule();
}

void LineViewAnnouncer::BeforeRemoval(std::size_t Start, std::size_t End) {
    const LineBuffer& buffer = FView.Buffer();
    // Start, End and TextLength are filled in even when nothing is gathered, because AfterRemoval
    // needs them to keep FCharacters in line with the store.
    FPending = {};
    FPending.TextLength = buffer.TextLength();
    FPending.End = std::min(End, FPending.TextLength);
    FPending.Start = std::min(buffer.OutsideLineBreak(std::min(Start, FPending.End)), FPending.End);
    FPending.Gathered = Gathering();
    if (!FPending.Gathered)
        return;
    FPending.Offset = FCharacters.OffsetOf(FPending.Start);
    FPending.Characters = FCharacters.OffsetOf(FPending.End) - FPending.Offset;
    FPending.Text = FCharacters.Text(FPending.Offset,
                                     FPending.Offset + std::min(FPending.Characters, TextLimit));
}

void LineViewAnnouncer::AfterRemoval() {
    // The store may take less than it was asked to, so what went is measured. With 20 bytes asked
    // for and 18 gone, kept is 2 / 2 = 1 character.
    const std::size_t removed = FPending.TextLength - FView.Buffer().TextLength();
    FCharacters.Removed(FPending.Start, removed);
    if (!FPending.Gathered || !FInStep)
        return;
    // A line break that the store kept at the end is one character.
    const std::size_t kept = (FPending.End - FPending.Start - removed) / 2;
    const std::size_t from = FPending.Offset;
    const std::size_t to = from + FPending.Characters - kept;
    // What lies in the tail not yet announced simply is not announced.
    if (from < FTail) {
        // With FTail at 100 and characters 90 to 120 removed, 10 are announced and FTail falls to
        // 90; the other 20 were never heard of.
        const std::size_t announced = std::min(to, FTail) - from;
        QString& gathered = RemovalAt(from);
        // Joined removals share one TextLimit. Since no more than room is appended, it cannot fall
        // below 0.
        const auto room = static_cast<qsizetype>(TextLimit) - gathered.size();
        gathered +=
            QStringView(FPending.Text)
                .first(std::min({static_cast<qsizetype>(announced), room, FPending.Text.size()}));
        FTail -= announced;
    }
    FPending = {};
    Schedule();
}

void LineViewAnnouncer::DroppingTop(std::size_t End) {
    // Out of step nothing gathered is owed: a dropped line then does not ask Qt whether a
    // client listens.
    if (FInStep && Active()) {
        const std::size_t dropped = FCharacters.OffsetOf(End);
        // What lies in the tail not yet announced simply is not announced.
        const std::size_t announced = std::min(dropped, FTail);
        if (announced > 0) {
            QString& gathered = RemovalAt(0);
            const std::size_t room = TextLimit - static_cast<std::size_t>(gathered.size());
            gathered += FCharacters.Text(0, std::min(announced, room));
            FTail -= announced;
            Schedule();
        }
        // The selection heard of moves with its text, as the view's does.
        for (std::size_t* offset : {&FSelectionStart, &FSelectionEnd, &FCaret})
            *offset -= std::min(*offset, dropped);
    }
    // Has to come last: the offsets and the text above are those from before the top moves. It
    // runs whether or not a client listens, as the counted line starts must follow the store.
    FCharacters.DroppingTop(End);
}

QString& LineViewAnnouncer::RemovalAt(std::size_t Offset) {
    // Only the newest entry may be joined. An insertion in between changes what the offset means,
    // so a removal after it gets an entry of its own.
    if (FChanges.empty() || !FChanges.back().Removal || FChanges.back().Offset != Offset)
        FChanges.push_back({true, Offset, {}});
    return FChanges.back().Text;
}

void LineViewAnnouncer::TextInserted(std::size_t Position, std::size_t After) {
    FCharacters.ChangedFrom(Position);
    if (!Gathering())
        return;
    const std::size_t from = FCharacters.OffsetOf(Position);
    const std::size_t to = FCharacters.OffsetOf(After);
    // With FTail at 100, 5 characters inserted at 40 are queued and move FTail to 105. At 100 or
    // later nothing is queued, as the tail will carry them.
    if (from < FTail) {
        FChanges.push_back(
            {false, from, FCharacters.Text(from, from + std::min(to - from, TextLimit))});
        FTail += to - from;
    }
    Schedule();
}

void LineViewAnnouncer::TextReencoded() {
    FCharacters.ChangedFrom(0);
    // Offsets before the change mean nothing now: assistive technology reads the text anew.
    FInStep = false;
    FChanges.clear();
}

void LineViewAnnouncer::FilterChanging() {
    if (!FReplacing) {
        FReplacing = true;
        // Read before FInStep is cleared, and while FCharacters still gives the old lines. Out of
        // step the client knows no text, so the one before is empty.
        FReplaced = FInStep && Active()
                        ? FCharacters.Text(0, std::min(FCharacters.Count(), TextLimit))
                        : QString();
    }
    FInStep = false;
    FChanges.clear();
}

void LineViewAnnouncer::FilterChanged() {
    FCharacters.ChangedFrom(0);
    if (!FReplacing)
        return;
    FReplacing = false;
    const QString before = std::move(FReplaced);
    FReplaced.clear();
    if (!Active())
        return;
    const std::size_t count = FCharacters.Count();
    QAccessibleTextUpdateEvent event(&FView, 0, before,
                                     FCharacters.Text(0, std::min(count, TextLimit)));
    QAccessible::updateAccessibility(&event);
    StartAt(count);
}

void LineViewAnnouncer::SelectionChanged() {
    if (!Gathering())
        return;
    // Set only after Gathering, whose StartAt may call SaveSelection and clear the flag.
    FSelectionChanged = true;
    Schedule();
}

void LineViewAnnouncer::Announce() {
    // A timer may fire a little early; announcements keep a whole period apart.
    if (FSinceAnnouncement.isValid() && FSinceAnnouncement.elapsed() < Period.count()) {
        Schedule();
        return;
    }
    FSinceAnnouncement.start();
    if (!Gathering())
        return;
    // Taken out of the member first, so that a change arriving while an event is delivered would
    // join the next announcement and not the list being walked.
    const std::vector<TChange> changes = std::move(FChanges);
    FChanges.clear();
    for (const TChange& change : changes) {
        const int offset = static_cast<int>(change.Offset);
        if (change.Removal) {
            QAccessibleTextRemoveEvent event(&FView, offset, change.Text);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextInsertEvent event(&FView, offset, change.Text);
            QAccessible::updateAccessibility(&event);
        }
    }
    const std::size_t count = FCharacters.Count();
    if (count > FTail) {
        // With FTail at 1000 and a count of 100000, from is 100000 - 65536 = 34464 and what lies
        // between is skipped; with a count of 2000 it is FTail itself.
        const std::size_t from = std::max(FTail, count - std::min(count, TextLimit));
        QAccessibleTextInsertEvent event(&FView, static_cast<int>(from),
                                         FCharacters.Text(from, count));
        QAccessible::updateAccessibility(&event);
    }
    FTail = count;
    if (!FSelectionChanged)
        return;
    // SaveSelection overwrites these three, so the old values are copied for comparison. A
    // selection that moved and came back within a Period sends nothing.
    const std::size_t start = FSelectionStart;
    const std::size_t end = FSelectionEnd;
    const std::size_t caret = FCaret;
    SaveSelection();
    if (start != FSelectionStart || end != FSelectionEnd) {
        QAccessibleTextSelectionEvent event(&FView, static_cast<int>(FSelectionStart),
                                            static_cast<int>(FSelectionEnd));
        QAccessible::updateAccessibility(&event);
    }
    if (caret != FCaret) {
        QAccessibleTextCursorEvent event(&FView, static_cast<int>(FCaret));
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace vcl
