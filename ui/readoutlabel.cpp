/*
 * Painting takes two passes over the text: the first sums the advances to centre the line, the
 * second draws the cached character images. Both get them through the same lookup, which draws a
 * character on its first use. A font or palette change empties that cache, while new text or a new
 * backdrop keeps it.
 */
#include "ui/readoutlabel.h"

#include "ui/accessibility.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <utility>

namespace dotwren {

ReadoutLabel::ReadoutLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void ReadoutLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
    announceNameChange(this);
}

void ReadoutLabel::setBackdrop(QImage image, QPoint at)
{
    m_backdrop = std::move(image);
    m_backdropAt = at;
    setAttribute(Qt::WA_OpaquePaintEvent, !m_backdrop.isNull());
    update();
}

// The reference points into the hash, so use it before the next call, whose insertion may move the
// entries.
const ReadoutLabel::Glyph &ReadoutLabel::glyph(QChar c)
{
    auto it = m_glyphs.find(c);
    if (it != m_glyphs.end())
        return *it;
    const QFontMetricsF metrics(font());
    const qreal dpr = devicePixelRatioF();
    const qreal advance = metrics.horizontalAdvance(c);
    const QSizeF size(advance, metrics.height());
    // Rounded up so no edge is cut: an advance of 7.2 at ratio 1.5 needs 10.8, so 11 pixels. The
    // stored advance stays 7.2.
    QImage image(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QPointF(0, metrics.ascent()), QString(c));
    // Ended before the image is copied into the hash, since copying one still being painted on
    // copies its pixels.
    p.end();
    return *m_glyphs.insert(c, Glyph{image, advance});
}

void ReadoutLabel::paintEvent(QPaintEvent *)
{
    // Font metrics are asked only when a character is first drawn.
    qreal width = 0;
    qreal lineHeight = 0;
    for (QChar c : m_text) {
        const Glyph &g = glyph(c);
        width += g.advance;
        lineHeight = g.image.deviceIndependentSize().height();
    }
    QPointF pos((this->width() - width) / 2, (height() - lineHeight) / 2);
    QPainter p(this);
    if (!m_backdrop.isNull())
        p.drawImage(QPoint(0, 0), m_backdrop, QRect(m_backdropAt, size()));
    for (QChar c : m_text) {
        const Glyph &g = glyph(c);
        // Only the drawn position is rounded, so errors don't add up: advances of 7.4 from 0 land
        // at 0, 7 and 15.
        p.drawImage(QPoint(qRound(pos.x()), qRound(pos.y())), g.image);
        pos.rx() += g.advance;
    }
}

void ReadoutLabel::changeEvent(QEvent *event)
{
    // The cached images have the old font and text colour drawn into them.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        m_glyphs.clear();
    QWidget::changeEvent(event);
}

} // namespace dotwren
