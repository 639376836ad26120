#include "ui/wrapanywherelabel.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace dotwren {

WrapAnywhereLabel::WrapAnywhereLabel(QWidget *parent)
    : QWidget(parent)
{
}

void WrapAnywhereLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

int WrapAnywhereLabel::linePitch() const
{
    return m_linePitch > 0 ? m_linePitch : fontMetrics().lineSpacing();
}

void WrapAnywhereLabel::setLinePitch(int pixels)
{
    m_linePitch = pixels;
    update();
}

QStringList WrapAnywhereLabel::lines() const
{
    // Qt's own wrapping lets spaces hang past the edge, so the breaks are
    // found here, from the positions of the text shaped as one long line.
    QTextLayout layout(m_text, font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return {};

    QStringList result;
    const double width = this->width();
    int start = 0;
    while (start < m_text.size()) {
        const double startX = line.cursorToX(start);
        int end = layout.nextCursorPosition(start); // at least one character a line
        for (int next = end; next < m_text.size();) {
            next = layout.nextCursorPosition(next);
            if (line.cursorToX(next) - startX > width)
                break;
            end = next;
        }
        result.append(m_text.mid(start, end - start));
        start = end;
    }
    return result;
}

int WrapAnywhereLabel::visibleLines() const
{
    return std::min(static_cast<int>(lines().size()), height() / linePitch());
}

void WrapAnywhereLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics = fontMetrics();
    const int pitch = linePitch();
    // A pitch tighter than the font's height keeps the glyphs centred in each line.
    const int baseline = (pitch - metrics.height()) / 2 + metrics.ascent();
    const QStringList all = lines();
    const int shown = visibleLines();
    for (int i = 0; i < shown; ++i)
        p.drawText(QPoint(0, i * pitch + baseline), all[i]);
}

} // namespace dotwren
