#pragma once

// The floor for a log view, written by hand: one growing buffer of text with the offsets where
// its lines start, a vertical scroll bar that follows the end, and a paint that draws only the
// rows in sight, one glyph run each, without wrapping. Paced, it sets the scroll range and asks
// for a repaint at most every 16 ms (a timer catches the last lines); unpaced, after every line.

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

class LogView : public QAbstractScrollArea {
public:
    enum class Pacing { EveryLine, Every16ms };
    static constexpr int PaceMs = 16;

    explicit LogView(Pacing How)
        : FPacing(How) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FLate.setSingleShot(true);
        connect(&FLate, &QTimer::timeout, this, [this] { Flush(); });
        FSinceFlush.start();
    }

    void Add(std::string_view Line) {
        FStarts.push_back(FText.size());
        FText.append(Line);
        if (FPacing == Pacing::EveryLine || FSinceFlush.elapsed() >= PaceMs)
            Flush();
        else if (!FLate.isActive())
            FLate.start(PaceMs);
    }

    std::size_t Count() const { return FStarts.size(); }

    std::string_view Line(std::size_t Index) const {
        const std::size_t end = Index + 1 < FStarts.size() ? FStarts[Index + 1] : FText.size();
        return std::string_view(FText).substr(FStarts[Index], end - FStarts[Index]);
    }

    // Shows every line added so far, at once.
    void Flush() {
        FLate.stop();
        FSinceFlush.restart();
        QScrollBar& bar = *verticalScrollBar();
        const int rows = std::max(1, viewport()->height() / fontMetrics().lineSpacing());
        bar.setPageStep(rows);
        bar.setRange(0, std::max(0, static_cast<int>(FStarts.size()) - rows));
        bar.setValue(bar.maximum());
        viewport()->update();
    }

protected:
    void paintEvent(QPaintEvent* Event) override {
        QPainter painter(viewport());
        painter.fillRect(Event->rect(), palette().base());
        painter.setPen(palette().text().color());
        const QFontMetrics metrics = fontMetrics();
        const int spacing = metrics.lineSpacing();
        const auto first = static_cast<std::size_t>(verticalScrollBar()->value());
        const auto rows = static_cast<std::size_t>(viewport()->height() / spacing + 1);
        for (std::size_t row = 0; row < rows && first + row < FStarts.size(); ++row) {
            const std::string_view text = Line(first + row);
            painter.drawText(2, static_cast<int>(row) * spacing + metrics.ascent(),
                             QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        }
    }

private:
    Pacing FPacing;
    std::string FText;
    std::vector<std::size_t> FStarts;
    QElapsedTimer FSinceFlush;
    QTimer FLate;
};

} // namespace bench
