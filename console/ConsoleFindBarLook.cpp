/*
 * Shows the find bar's count or error text, cut to the room there is, and tints the find field on
 * failure. The label's tooltip holds the full text: ShowCountText writes it, CountWidth measures
 * it and FitCountText cuts the visible text from it.
 */
#include <console/ConsoleFindBar.h>

#include <vcl/ExtCtrls.h>
#include <vcl/FailedGround.h>
#include <vcl/StdCtrls.h>
#include <vcl/TextCodec.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPalette>

#include <algorithm>

using namespace vcl;

namespace console {

void TConsoleFindBar::ShowCountText(const std::string& Text, TCountLook Look) {
    QWidget* label = Label_FindCount->Widget();
    const QString text = Latin1(Text);
    label->setToolTip(text);
    label->setAccessibleDescription(text);
    QWidget* field = Edit_Find->Widget();
    if (Look == TCountLook::Failed) {
        QPalette tinted = field->palette();
        tinted.setColor(QPalette::Base,
                        FailedGround(tinted.color(QPalette::Text), tinted.color(QPalette::Base)));
        field->setPalette(tinted);
    } else {
        // Back to the palette the field inherits.
        field->setPalette(QPalette());
    }
    Panel_FindResize(Panel_Find);
}

int TConsoleFindBar::CountWidth(int Width) const {
    const QFontMetrics metrics(Label_FindCount->Widget()->font());
    const int usual = metrics.horizontalAdvance(QStringLiteral("No matches"));
    const int text = metrics.horizontalAdvance(Label_FindCount->Widget()->toolTip());
    // The field keeps room for a few characters.
    const int field = 8 * metrics.averageCharWidth();
    // With 60 for the usual text, 200 for this one, a Width of 150 and 56 kept for the field, this
    // gives min(200, max(60, 94)) + 2 = 96.
    return std::min(std::max(usual, text), std::max(usual, Width - field)) + 2;
}

void TConsoleFindBar::FitCountText(int Width) {
    auto* label = static_cast<QLabel*>(Label_FindCount->Widget());
    const QFontMetrics metrics(label->font());
    // Takes off the 2 pixels that CountWidth adds.
    label->setText(metrics.elidedText(label->toolTip(), Qt::ElideRight, Width - 2));
}

} // namespace console
