#pragma once

// Rounds of adding lines, timed per variant, for benchmarks that interleave our pane with its
// peers: each round adds LinesPerRound lines and lets the event loop paint every
// LinesPerEventPass lines.

#include <vcl/LineView.h>

#include <QCoreApplication>
#include <QPlainTextEdit>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

constexpr int Rounds = 8;
constexpr std::size_t LinesPerRound = 10'000;
constexpr std::size_t LinesPerEventPass = 1'000;

struct Variant {
    Variant(const char* Name, std::function<void(std::size_t Index)> AddLine)
        : Name(Name)
        , AddLine(std::move(AddLine)) {}

    const char* Name;
    std::function<void(std::size_t Index)> AddLine;
    double Seconds = 0;
    std::vector<double> RoundNanos; // per line, one entry per round
};

inline void RunRound(Variant& V) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < LinesPerRound; ++i) {
        V.AddLine(i);
        if ((i + 1) % LinesPerEventPass == 0)
            QCoreApplication::processEvents();
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    V.Seconds += elapsed.count();
    V.RoundNanos.push_back(elapsed.count() * 1e9 / LinesPerRound);
}

// Runs every round of every variant, the order reversed after each round so that none always
// runs first.
inline void RunInterleaved(std::vector<Variant*> Order) {
    for (int round = 0; round < Rounds; ++round) {
        for (Variant* v : Order)
            RunRound(*v);
        std::reverse(Order.begin(), Order.end());
    }
}

// Shows Peer, a read-only view, at Pane's size, font, wrap mode and scroll bars.
inline void MatchPeerToPane(QPlainTextEdit& Peer, const vcl::TMemo& Pane) {
    Peer.setReadOnly(true);
    Peer.setFont(Pane.Widget()->font());
    Peer.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Peer.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Peer.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Peer.resize(Pane.Width(), Pane.Height());
    Peer.show();
    QCoreApplication::processEvents();
}

// Nanoseconds a line over every round.
inline double PerLine(const Variant& V) {
    return V.Seconds * 1e9 / (static_cast<double>(Rounds) * LinesPerRound);
}

inline double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

} // namespace bench
