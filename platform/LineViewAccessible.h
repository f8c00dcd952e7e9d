#pragma once

#include <QAccessibleWidget>

#include <cstddef>
#include <utility>
#include <vector>

namespace vcl {

class LineViewWidget;

// What assistive technology sees of the pane: read-only multi-line text whose text interface
// answers from the text store, line by line (offsets as LineViewCharacters counts them). Line
// boundaries are the display lines as shown, paragraphs the logical lines. Qt owns it; the
// factory that makes it is installed with the first pane. While Links is on, the links in view
// follow the widget's children as children of their own (LineViewLinkAccessible).
class LineViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LineViewAccessible(LineViewWidget* View);
    ~LineViewAccessible() override;

    static void InstallFactory();

    void* interface_cast(QAccessible::InterfaceType Type) override;
    QAccessible::State state() const override;
    using QAccessibleWidget::text;
    int childCount() const override;
    QAccessibleInterface* child(int Index) const override;
    int indexOfChild(const QAccessibleInterface* Child) const override;

    void selection(int SelectionIndex, int* StartOffset, int* EndOffset) const override;
    int selectionCount() const override;
    void addSelection(int StartOffset, int EndOffset) override;
    void removeSelection(int SelectionIndex) override;
    void setSelection(int SelectionIndex, int StartOffset, int EndOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int Position) override;
    QString text(int StartOffset, int EndOffset) const override;
    QString textBeforeOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                             int* EndOffset) const override;
    QString textAfterOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                            int* EndOffset) const override;
    QString textAtOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                         int* EndOffset) const override;
    int characterCount() const override;
    QRect characterRect(int Offset) const override;
    int offsetAtPoint(const QPoint& Point) const override;
    void scrollToSubstring(int StartIndex, int EndIndex) override;
    QString attributes(int Offset, int* StartOffset, int* EndOffset) const override;

private:
    using TRange = std::pair<std::size_t, std::size_t>;

    LineViewWidget* View() const;
    // The unit of Boundary that holds Offset, which is at most characterCount().
    TRange UnitAt(std::size_t Offset, QAccessible::TextBoundaryType Boundary) const;
    // Offset as a text position, -2 standing for the caret; false when it is outside the text.
    bool Valid(int& Offset) const;
    QString Answer(TRange Range, int* StartOffset, int* EndOffset) const;
    // The links in view now, kept from the last call where they are the same links, so that a
    // client holding one still holds it.
    const std::vector<QAccessible::Id>& LinksInView() const;

    mutable std::vector<QAccessible::Id> FLinks;
};

} // namespace vcl
