#include "ConsoleEmbedding.h"

#include "ContentsKeys.h"

#include <vcl/Forms.h>

#include <QVBoxLayout>
#include <QWidget>

namespace console {

namespace {
// Moves Contents to Parent with Flags. The focus is cleared first: Qt's own reparenting clears
// it only along the new parents, and the old ones would keep pointing at a widget that may be
// destroyed.
void Reparent(QWidget& Contents, QWidget* Parent, Qt::WindowFlags Flags) {
    if (QWidget* focused = Contents.focusWidget())
        focused->clearFocus();
    Contents.setParent(Parent, Flags);
}
} // namespace

// The host's widget that holds the contents. Its destructor runs before Qt deletes its
// children, so the contents leave it first.
class ContentsHolder : public QWidget {
public:
    ContentsHolder(QWidget* Parent, ConsoleEmbedding& Embedding, QSize WindowSize)
        : QWidget(Parent)
        , FEmbedding(&Embedding)
        , FWindowSize(WindowSize) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ~ContentsHolder() override {
        if (FEmbedding)
            FEmbedding->HolderDestroyed();
    }
    // The embedding deletes this holder itself and needs no word of it.
    void Release() { FEmbedding = nullptr; }
    // A dock or a layout gives the contents the room they had as a window, where it can.
    QSize sizeHint() const override { return FWindowSize; }

private:
    ConsoleEmbedding* FEmbedding;
    QSize FWindowSize;
};

ConsoleEmbedding::ConsoleEmbedding(vcl::TForm& Window, std::function<void()> HolderGone)
    : FWindow(Window)
    , FHolderGone(std::move(HolderGone)) {}

ConsoleEmbedding::~ConsoleEmbedding() {
    Leave();
}

QWidget* ConsoleEmbedding::Holder() const {
    return FHolder;
}

QWidget* ConsoleEmbedding::Enter(QWidget* Parent, bool Shown) {
    Leave();
    QWidget* contents = FWindow.Widget();
    FWindowFlags = contents->windowFlags();
    auto* holder = new ContentsHolder(Parent, *this, contents->size());
    Reparent(*contents, holder, Qt::Widget);
    holder->layout()->addWidget(contents);
    // Explicitly, so that the form's own visibility flag tells it.
    contents->setVisible(Shown);
    FHolder = holder;
    FKeys = std::make_unique<ContentsKeys>(*contents);
    return holder;
}

void ConsoleEmbedding::ScopeShortcuts() {
    if (FKeys)
        FKeys->Scope();
}

void ConsoleEmbedding::Leave() {
    if (!FHolder)
        return;
    ContentsHolder* holder = FHolder;
    TakeOut();
    holder->Release();
    delete holder;
}

void ConsoleEmbedding::WindowDestroyed() {
    ContentsHolder* holder = FHolder;
    FHolder = nullptr;
    FKeys.reset();
    if (!holder)
        return;
    holder->Release();
    delete holder;
}

void ConsoleEmbedding::TakeOut() {
    QWidget* contents = FWindow.Widget();
    contents->hide();
    FKeys.reset();
    Reparent(*contents, nullptr, FWindowFlags);
    FHolder = nullptr;
}

void ConsoleEmbedding::HolderDestroyed() {
    TakeOut();
    FHolderGone();
}

} // namespace console
