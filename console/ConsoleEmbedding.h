#pragma once

#include <QPointer>
#include <Qt>

#include <functional>
#include <memory>

class QWidget;

namespace vcl {
class TForm;
}

namespace console {

class ContentsHolder;
class ContentsKeys;

// Carries a window's contents (its top-level widget, with the menu bar and the controls) into a
// widget of a host's and back. The holder is made here and may be destroyed by the host (with
// its parent); the contents are taken out of it first, so the host never destroys them.
class ConsoleEmbedding {
public:
    // HolderGone runs after the host destroyed the holder, once the contents are a hidden
    // window again.
    ConsoleEmbedding(vcl::TForm& Window, std::function<void()> HolderGone);
    // Takes the contents out of the holder and deletes it, without calling HolderGone.
    ~ConsoleEmbedding();
    ConsoleEmbedding(const ConsoleEmbedding&) = delete;
    ConsoleEmbedding& operator=(const ConsoleEmbedding&) = delete;

    // The holder, while the contents are in one.
    QWidget* Holder() const;
    // Moves the contents, shown when Shown, into a new holder, a child of Parent, and returns
    // it. A holder they were in before is deleted.
    QWidget* Enter(QWidget* Parent, bool Shown);
    // Makes the contents a hidden window again, with the window flags they had, and deletes the
    // holder.
    void Leave();
    // The window was destroyed, its contents with it: the holder goes too, without a word to
    // the window.
    void WindowDestroyed();
    // While the contents are in a holder, their commands' keys are theirs only while the focus is
    // inside them (see ContentsKeys); commands added meanwhile are taken in by this.
    void ScopeShortcuts();

private:
    friend class ContentsHolder;
    // The contents become a hidden window again; the holder is left to whoever destroys it.
    void TakeOut();
    void HolderDestroyed();

    vcl::TForm& FWindow;
    std::function<void()> FHolderGone;
    QPointer<ContentsHolder> FHolder;
    // The contents' flags as a window, while they are in a holder.
    Qt::WindowFlags FWindowFlags;
    // While the contents are in a holder.
    std::unique_ptr<ContentsKeys> FKeys;
};

} // namespace console
