/*
 * Keeps the colour runs of a text's lines in two parallel deques, one entry per coloured line and
 * the runs of all entries laid end to end, so an entry's runs stop where the next entry's begin.
 * Styles are interned through a packed 64-bit key into one shared table, and runs hold only
 * indexes into it. Appending pushes onto both deques, while an edit rebuilds the touched lines as
 * run lists, splices them in and renumbers one side. Lookups find a line by binary search on its
 * key less the base. Style collection rewrites the indexes in the run deque only, so it must come
 * before any indexes are copied out.
 */
#include "LineColors.h"

#include <algorithm>
#include <climits>

namespace vcl {

namespace {

constexpr std::size_t FirstCollection = 4096;

// A colour takes 26 bits, its value in the low 24 and Kind above them, so Kind must stay below 4.
// An Rgb of 1, 2, 3 has the value 0x010203.
std::uint64_t Packed(const TAnsiColor& Color) {
    const std::uint64_t value = Color.Kind == TAnsiColor::Rgb
                                    ? std::uint64_t{Color.R} << 16 | Color.G << 8 | Color.B
                                    : Color.Index;
    return std::uint64_t{Color.Kind} << 24 | value;
}

// Foreground fills bits 0 to 25, Background 26 to 51 and Attributes the rest from 52. Two styles
// share a table entry exactly when these keys match, so the fields must not overlap.
std::uint64_t Packed(const TAnsiStyle& Style) {
    return Packed(Style.Foreground) | Packed(Style.Background) << 26 |
           std::uint64_t{Style.Attributes} << 52;
}

} // namespace

LineColors::LineColors()
    : FStyles{TAnsiStyle{}}
    , FStyleIndexes{{Packed(TAnsiStyle{}), 0}}
    , FCollectAt(FirstCollection) {}

void LineColors::Clear() {
    *this = LineColors();
}

// Returns FLines.size() when no coloured line is at or after Line. The entry found may belong to a
// later line, so callers that want Line itself compare the key too.
std::size_t LineColors::EntryOf(std::size_t Line) const {
    const auto at = std::lower_bound(FLines.begin(), FLines.end(), Line,
                                     [this](const TLine& Entry, std::size_t L) {
                                         return std::uint32_t(Entry.Key - FKeyBase) < L;
                                     });
    return static_cast<std::size_t>(at - FLines.begin());
}

std::size_t LineColors::RunsEnd(std::size_t Entry) const {
    return Entry + 1 < FLines.size() ? std::uint32_t(FLines[Entry + 1].FirstRun - FRunBase)
                                     : FRuns.size();
}

LineColors::TRunList LineColors::RunListOf(std::size_t Entry) const {
    const auto begin = FRuns.begin() + static_cast<std::ptrdiff_t>(
                                           std::uint32_t(FLines[Entry].FirstRun - FRunBase));
    const auto end = FRuns.begin() + static_cast<std::ptrdiff_t>(RunsEnd(Entry));
    return TRunList(begin, end);
}

std::uint32_t LineColors::StyleIndex(const TAnsiStyle& Style) {
    // The size passed is the index the style gets if it is new, so the push must follow at once to
    // keep table and map in step.
    const auto [at, added] =
        FStyleIndexes.try_emplace(Packed(Style), static_cast<std::uint32_t>(FStyles.size()));
    if (added)
        FStyles.push_back(Style);
    return at->second;
}

LineColors::TRunList LineColors::Interned(const TRuns& Runs, std::size_t Offset) {
    TRunList runs;
    runs.reserve(Runs.size());
    for (const TAnsiRun& run : Runs)
        runs.push_back({static_cast<std::uint32_t>(run.Start + Offset), StyleIndex(run.Style)});
    return runs;
}

// Keeps the styles that runs use, in the order first used, so that 24-bit colours that come
// and go cannot grow the table for ever.
void LineColors::CollectStyles() {
    std::vector<std::uint32_t> newIndex(FStyles.size(), UINT32_MAX);
    std::vector<TAnsiStyle> kept{TAnsiStyle{}};
    // Plain keeps index 0 even if no run uses it, as index 0 means plain throughout.
    newIndex[0] = 0;
    for (TRun& run : FRuns) {
        std::uint32_t& index = newIndex[run.Style];
        if (index == UINT32_MAX) {
            index = static_cast<std::uint32_t>(kept.size());
            kept.push_back(FStyles[run.Style]);
        }
        run.Style = index;
    }
    FStyles = std::move(kept);
    FStyleIndexes.clear();
    for (std::size_t i = 0; i < FStyles.size(); ++i)
        FStyleIndexes.emplace(Packed(FStyles[i]), static_cast<std::uint32_t>(i));
    // With 3000 styles kept the next collection waits for 6000; with 1000 kept it waits for 4096.
    FCollectAt = std::max(FirstCollection, 2 * FStyles.size());
}

void LineColors::Add(std::size_t Line, const TRuns& Runs) {
    if (Runs.empty())
        return;
    if (FStyles.size() >= FCollectAt)
        CollectStyles();
    // The entry goes in before its runs, while FRuns.size() is still the index of the first of
    // them.
    FLines.push_back({static_cast<std::uint32_t>(FKeyBase + Line),
                      static_cast<std::uint32_t>(FRunBase + FRuns.size())});
    // A line in one style throughout, as a line with a kind is, without a list to intern.
    if (Runs.size() == 1)
        return FRuns.push_back(
            {static_cast<std::uint32_t>(Runs.front().Start), StyleIndex(Runs.front().Style)});
    for (const TRun& run : Interned(Runs, 0))
        FRuns.push_back(run);
}

LineColors::TRuns LineColors::RunsOf(std::size_t Line) const {
    const auto key = static_cast<std::uint32_t>(FKeyBase + Line);
    const std::size_t entry = EntryOf(Line);
    if (entry == FLines.size() || FLines[entry].Key != key)
        return {};
    TRuns runs;
    for (std::size_t i = std::uint32_t(FLines[entry].FirstRun - FRunBase); i < RunsEnd(entry); ++i)
        runs.push_back({FRuns[i].Start, FStyles[FRuns[i].Style]});
    return runs;
}

void LineColors::Replace(std::size_t FromLine, std::size_t FromColumn, std::size_t ToLine,
                         std::size_t ToColumn, const std::vector<TRuns>& Inserted) {
    const bool insertsRuns =
        std::any_of(Inserted.begin(), Inserted.end(), [](const TRuns& R) { return !R.empty(); });
    // Without coloured lines, numbering starts afresh with the next one.
    if (FLines.empty() && !insertsRuns)
        return;
    // Must precede the run lists copied below: their style indexes would go stale if the table
    // were renumbered afterwards.
    if (FStyles.size() >= FCollectAt)
        CollectStyles();
    const auto fromKey = static_cast<std::uint32_t>(FKeyBase + FromLine);
    const auto toKey = static_cast<std::uint32_t>(FKeyBase + ToLine);
    const std::size_t first = EntryOf(FromLine);
    // One past the last entry touched; first equals last when no line from FromLine to ToLine is
    // coloured.
    const std::size_t last = EntryOf(ToLine + 1);

    // The new lines FromLine to FromLine + Inserted.size(): the head of FromLine before
    // FromColumn, what was inserted, and the tail of ToLine from ToColumn on.
    std::vector<TRunList> lines(Inserted.size() + 1);
    if (first < last && FLines[first].Key == fromKey)
        for (const TRun& run : RunListOf(first))
            if (run.Start < FromColumn)
                lines.front().push_back(run);
    // The tail opens with the style in force at ToColumn, plain unless a run starts at or before
    // it. With runs at 2 in style 5 and at 8 in style 6, cutting at column 4 gives 0 in style 5
    // and 4 in style 6.
    TRunList tail{TRun{0, 0}};
    if (first < last && FLines[last - 1].Key == toKey)
        for (const TRun& run : RunListOf(last - 1)) {
            if (run.Start <= ToColumn)
                tail.front().Style = run.Style;
            else
                tail.push_back({static_cast<std::uint32_t>(run.Start - ToColumn), run.Style});
        }
    for (std::size_t i = 0; i < Inserted.size(); ++i) {
        const std::size_t offset = i == 0 ? FromColumn : 0;
        // Ends the head's last style where the inserted text begins; a run of that text at the
        // same column overrides it below.
        lines[i].push_back({static_cast<std::uint32_t>(offset), 0});
        const TRunList runs = Interned(Inserted[i], offset);
        lines[i].insert(lines[i].end(), runs.begin(), runs.end());
    }
    // With nothing inserted the tail joins the head on one line and starts at FromColumn;
    // otherwise it has a line to itself.
    const std::size_t tailOffset = Inserted.empty() ? FromColumn : 0;
    for (const TRun& run : tail)
        lines.back().push_back({static_cast<std::uint32_t>(run.Start + tailOffset), run.Style});

    // The run positions are read before either deque changes, since they come from the entries
    // about to be erased.
    const std::size_t runFrom =
        first < FLines.size() ? std::uint32_t(FLines[first].FirstRun - FRunBase) : FRuns.size();
    const std::size_t runTo = first < last ? RunsEnd(last - 1) : runFrom;
    std::vector<TLine> newLines;
    std::vector<TRun> newRuns;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Of runs at one start the last holds; a run that repeats the style before it goes.
        TRunList kept;
        for (const TRun& run : lines[i]) {
            if (!kept.empty() && kept.back().Start == run.Start)
                kept.pop_back();
            // A leading plain run is dropped too, as text before the first run is plain already.
            // Runs 0 plain, 0 in style 5 and 4 in style 5 leave just 0 in style 5.
            if (run.Style != (kept.empty() ? 0 : kept.back().Style))
                kept.push_back(run);
        }
        if (kept.empty())
            continue;
        // Numbered with the old bases, like the entries before it; the shift at the end keeps both
        // in agreement.
        newLines.push_back({static_cast<std::uint32_t>(fromKey + i),
                            static_cast<std::uint32_t>(FRunBase + runFrom + newRuns.size())});
        newRuns.insert(newRuns.end(), kept.begin(), kept.end());
    }
    const auto runAt = [this](std::size_t I) {
        return FRuns.begin() + static_cast<std::ptrdiff_t>(I);
    };
    const auto lineAt = [this](std::size_t I) {
        return FLines.begin() + static_cast<std::ptrdiff_t>(I);
    };
    FRuns.erase(runAt(runFrom), runAt(runTo));
    FRuns.insert(runAt(runFrom), newRuns.begin(), newRuns.end());
    FLines.erase(lineAt(first), lineAt(last));
    FLines.insert(lineAt(first), newLines.begin(), newLines.end());

    // Lines after ToLine move by lineDelta, their runs by runDelta; unsigned wrapping adds the
    // negative ones. Either they move, or the bases and everything before them.
    const auto lineDelta = static_cast<std::uint32_t>(Inserted.size() - (ToLine - FromLine));
    const auto runDelta = static_cast<std::uint32_t>(newRuns.size() - (runTo - runFrom));
    const std::size_t moved = first + newLines.size();
    if (moved <= FLines.size() - moved) {
        FKeyBase -= lineDelta;
        FRunBase -= runDelta;
        for (std::size_t i = 0; i < moved; ++i) {
            FLines[i].Key -= lineDelta;
            FLines[i].FirstRun -= runDelta;
        }
    } else {
        for (std::size_t i = moved; i < FLines.size(); ++i) {
            FLines[i].Key += lineDelta;
            FLines[i].FirstRun += runDelta;
        }
    }
}

} // namespace vcl
