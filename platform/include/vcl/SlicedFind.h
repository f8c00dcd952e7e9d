#pragma once

#include <vcl/Export.h>
#include <vcl/TextSearch.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace vcl {

class LineBuffer;

// TextSearch::Next or Previous made a slice at a time, so that a slow expression over many
// lines never holds up the events between the slices: it finds the same match as they do,
// with no overall time limit (dropping it cancels it). Lines added while it runs are searched
// where the search has not passed yet; it keeps its way through the text by places
// (LineBuffer::PlaceOf), so the lines the cap drops move nothing.
class TEXTCONSOLEKIT_EXPORT SlicedFind {
public:
    SlicedFind(std::shared_ptr<const TextSearch> Search, const LineBuffer& Buffer, std::size_t From,
               TFindDirection Direction);

    // Searches on for about Budget; returns whether the search is done, its match then in
    // Match(). Raises ESearchGaveUp where the engine gives up on a line.
    bool Advance(const LineBuffer& Buffer, std::chrono::nanoseconds Budget);
    bool Done() const { return FStage == TStage::Done; }
    const std::optional<TTextMatch>& Match() const { return FMatch; }
    TFindDirection Direction() const { return FDirection; }

    // The most lines searched between two looks at the clock.
    static constexpr std::size_t MostStepLines = 1024;

private:
    // The line the search starts in, from its offset; then on to the end of the text that way;
    // then from the other end back to the first line, which is searched whole.
    enum class TStage { FirstLine, Onward, Wrapped, Done };
    void SearchFirstLine(const LineBuffer& Buffer);
    // One step of lines of the stage; returns whether the stage is over.
    bool SearchBlock(const LineBuffer& Buffer);
    void Finish(std::optional<TTextMatch> Found);
    // The line that starts at or holds Place, the end's LineCount() when it lies past the text.
    std::size_t LineAt(const LineBuffer& Buffer, std::uint64_t Place) const;
    std::uint64_t PlaceOfLine(const LineBuffer& Buffer, std::size_t Line) const;

    std::shared_ptr<const TextSearch> FSearch;
    TFindDirection FDirection;
    TStage FStage = TStage::FirstLine;
    // The place the search starts from, and where its first line starts.
    std::uint64_t FFrom = 0;
    std::uint64_t FFirstLine = 0;
    // Forward the start of the next line to search, backward the start of the line after it.
    std::uint64_t FNext = 0;
    std::optional<TTextMatch> FMatch;
    // Lines searched between two looks at the clock (see NextStepLines).
    std::size_t FStepLines = 1;
};

} // namespace vcl
