#pragma once

// The usual Qt answer for a fast log view, fed as a careful Qt program feeds it: a QListView
// with uniform item sizes over a minimal list model of std::strings, the lines appended in
// batches of one beginInsertRows/endInsertRows each, the view scrolled to the bottom after
// each batch.

#include <QAbstractListModel>
#include <QListView>
#include <QString>

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class LineListModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& Parent) const override {
        return Parent.isValid() ? 0 : static_cast<int>(FLines.size());
    }

    QVariant data(const QModelIndex& Index, int Role) const override {
        if (Role != Qt::DisplayRole || !Index.isValid())
            return {};
        const std::string& line = FLines[static_cast<std::size_t>(Index.row())];
        return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    }

    // Moves Batch's lines to the end of the list and empties it.
    void Append(std::vector<std::string>& Batch) {
        if (Batch.empty())
            return;
        const int first = static_cast<int>(FLines.size());
        beginInsertRows({}, first, first + static_cast<int>(Batch.size()) - 1);
        FLines.insert(FLines.end(), std::make_move_iterator(Batch.begin()),
                      std::make_move_iterator(Batch.end()));
        endInsertRows();
        Batch.clear();
    }

    const std::vector<std::string>& Lines() const { return FLines; }

private:
    std::vector<std::string> FLines;
};

// A list view and its model; lines added wait in Pending until Flush hands them to the view.
struct ListPeer {
    ListPeer() {
        View.setUniformItemSizes(true);
        View.setModel(&Model);
    }

    void Add(std::string Line) { Pending.push_back(std::move(Line)); }

    void Flush() {
        if (Pending.empty())
            return;
        Model.Append(Pending);
        View.scrollToBottom();
    }

    LineListModel Model;
    QListView View; // declared after the model, so destroyed before it
    std::vector<std::string> Pending;
};

} // namespace bench
